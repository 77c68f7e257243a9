#pragma once

#include "PageMap.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantList>

#include <functional>
#include <memory>

class QWebEnginePage;

namespace quillon {

class PageMapBuilder;

// What the preview's own scripts may call: the object the page's isolated world
// reaches through the web channel.
class PreviewChannelObject : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

public slots:
    // Alt+click on an element: its path from the root element.
    void elementClicked(const QVariantList &path);

signals:
    void clicked(const ElementPath &path);
};

// Keeps the source and the preview together without touching the page's bytes:
// scripts injected in a world of their own, which the page's scripts can neither
// see nor break, report Alt+clicks, outline the element under the caret, and
// replace changed nodes in place. It keeps the map of the text the preview shows,
// so that a change the map can locate patches the loaded page instead of reloading it.
class PreviewSync : public QObject {
    Q_OBJECT

public:
    enum class Way {
        None,
        Patch,
        Reload
    };

    // wantText asks for the source text, handed over through offerText() at once or later.
    PreviewSync(QWebEnginePage *page, std::function<void()> wantText, QObject *parent = nullptr);
    ~PreviewSync() override;

    // The window closes: nothing the page does or answers as it goes reaches
    // the editor any more.
    void releasePage();
    // The source text changed.
    void textChanged();
    // The source text as it is now, as asked for.
    void offerText(const QString &text);
    // Another page was put into the source box: the maps of the page before go.
    void pageReplaced();
    // The caret moved to offset in the page's text.
    void caretMoved(qsizetype offset);
    void setFollowCaret(bool on);
    bool followCaret() const { return m_follow; }
    // Outlines the element at path in the preview and scrolls it into view.
    void outline(const ElementPath &path);
    // Maps the current text as it changes.
    PageMapBuilder &builder() const { return *m_builder; }

    // The preview file now holds text and the view will show address: a load
    // of address that finishes shows text.
    void written(const QString &text, const QUrl &address);
    // Shows text, just written to the preview file the view shows: patched in
    // place when the change allows it, else by reload(); nothing is done when
    // the view shows that text already.
    void show(const QString &text, std::function<void()> reload);
    // A change is on its way to the preview.
    bool busy() const { return m_waiting || m_patching; }
    // The loaded page and its map are known: the next change may be patched in.
    bool patchable() const { return m_shownKnown && m_shownMap; }
    // How the last change reached the preview.
    Way lastWay() const { return m_lastWay; }

signals:
    // Alt+click in the preview: the element starts at offset in the page's text.
    void sourceRequested(qsizetype offset);
    // A change was shown by patching the loaded page.
    void patched();

private:
    void installScripts();
    void mapBuilt();
    void loadFinished(bool ok);
    void tryPatch();
    void patchDone(bool ok, std::shared_ptr<const PageMap> next, const QString &text);
    // currentText, when known, is the source text as it is now.
    void reloadInstead(const QString &currentText = QString());
    void outlineCaret();

    // The view owns the page and may go first when the window closes.
    QPointer<QWebEnginePage> m_page;
    PageMapBuilder *m_builder;
    bool m_follow = false;
    qsizetype m_caret = 0;
    ElementPath m_outlined;
    bool m_outlineShown = false;

    // What the loaded page shows, and its map once built.
    QString m_shownText;
    bool m_shownKnown = false;
    std::shared_ptr<const PageMap> m_shownMap;
    // The text last written, for the load that follows.
    QString m_writtenText;
    QUrl m_writtenAddress;

    // A change waiting for its map before it is patched in.
    QString m_target;
    std::function<void()> m_reload;
    bool m_waiting = false;
    bool m_patching = false;
    Way m_lastWay = Way::None;
};

} // namespace quillon
