#pragma once

#include <QString>

namespace quillon {

// Path tails of the help pages below the program folder.
inline const QString kAboutPage = QStringLiteral("/Help/About.htm");
inline const QString kWorkingPage = QStringLiteral("/Help/Working.htm");
inline const QString kHtmlPage = QStringLiteral("/Help/Html.htm");
inline const QString kTipsPage = QStringLiteral("/Help/Recomendations.htm");
inline const QString kHistoryPage = QStringLiteral("/Help/History.htm");
// The main window's "Вызов справки" and "Справка по HTML" spell their pages in
// small letters; the lookup below still reaches About.htm and Html.htm.
inline const QString kHelpCallPage = QStringLiteral("/Help/about.htm");
inline const QString kHtmlHelpPage = QStringLiteral("/Help/html.htm");

// The file that the program folder followed by tail names, each part of the
// tail matched without regard to letter case when no exact name exists (an
// exact name wins). A part that matches nothing is kept as written, so a
// missing page keeps its path and the view shows its own error page. The
// separators are tidied, so a program folder at the root gives "/Help/...".
QString helpPagePath(const QString &programFolder, const QString &tail);

} // namespace quillon
