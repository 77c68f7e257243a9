#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace quillon::fuzz {

// Each entry feeds outside bytes to one reader of outside text and checks what
// must hold for every input. It returns the first broken rule, or an empty
// text. The fuzz targets and the corpus replay test call the same entries.
using Entry = QString (*)(const QByteArray &input);

// Page bytes: encoding choice, decoding, line splitting, and writing an
// unedited text back to the very same bytes.
QString pageDecoder(const QByteArray &input);
// Tag list file text (UTF-8 bytes).
QString tagListReader(const QByteArray &input);
// A colour code as typed into the picker's entry box (UTF-8 bytes).
QString colourCode(const QByteArray &input);
// The table dialog's two size boxes: cells per row, then after the first
// line feed the rows (UTF-8 bytes).
QString tableSize(const QByteArray &input);
// A full path split into folder and name (UTF-8 bytes).
QString pathSplit(const QByteArray &input);
// An address reported by the preview, then after the first line feed the
// address of the page last opened (UTF-8 bytes).
QString previewAddress(const QByteArray &input);

// Two texts of a page, before and after a change, split at the first byte 0x01
// (UTF-8); without one, the change takes out the middle character. The map made
// from the map before must be the map of a whole parse, or not made at all.
QString pageMapUpdate(const QByteArray &input);

// A page's text, then after the first byte 0x01 a text inserted before it
// (UTF-8). Long lines are broken softly at short limits, so that short inputs
// are broken too: no shown line is longer than the limit, and the document
// gives back the page whole, with its lines counted once; the insertion, one
// step to undo, keeps the page after it.
QString softBreaks(const QByteArray &input);

// A page's text (UTF-8) checked as the markup check does while typing, but
// for files on disk: every problem lies inside the text, and they come sorted.
QString markupCheck(const QByteArray &input);

struct Target {
    const char *name; // also the corpus folder's name
    Entry entry;
};

const std::vector<Target> &targets();

} // namespace quillon::fuzz
