/*
 * Keeps the preview's loaded page in step with the editor's source text without reloading it when
 * it can. The constructor wires a web channel and injects a script into the application's isolated
 * world; that script reports Alt+clicks as element paths, draws the outline box and applies node
 * patches. show() takes each change: when the loaded text and its map are known, it waits for
 * PageMapBuilder's map of the new text, has planPatch() work out which nodes to replace, and sends
 * them to the script. Any failure on that path falls back to the reload callback. written() and
 * loadFinished() decide whether a finished load shows known text, and the caret outline is redrawn
 * after each load and each built map.
 */
#include "PreviewSync.h"

#include "PageMapBuilder.h"

#include <QFile>
#include <QPointer>
#include <QWebChannel>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace quillon {

namespace {

// The name under which installScripts() adds the injected script to the page's script collection.
const QString kScriptName = QStringLiteral("quillon-preview-sync");

// Runs in the isolated world once the document is parsed. It keeps to itself:
// the outline is a box outside the body, and a watch notes whether the page's
// own scripts change the document after it loaded.
const char kScript[] = R"JS(
(function () {
  if (window.quillonPreview) return;
  var box = null, outlinedPath = null, bridge = null, dirty = false;
  function note(records) {
    for (var i = 0; i < records.length; ++i) {
      var r = records[i];
      if (r.target === box) continue;
      if (r.type === 'childList' && r.target === document.documentElement) {
        var nodes = Array.from(r.addedNodes).concat(Array.from(r.removedNodes));
        if (nodes.every(function (n) { return n === box; })) continue;
      }
      dirty = true;
    }
  }
  var watch = new MutationObserver(note);
  watch.observe(document, {subtree: true, childList: true, attributes: true, characterData: true});
  new QWebChannel(qt.webChannelTransport, function (channel) { bridge = channel.objects.bridge; });

  function pathOf(el) {
    var path = [];
    while (el && el !== document.documentElement) {
      var parent = el.parentElement;
      if (!parent) return null;
      path.unshift(Array.prototype.indexOf.call(parent.children, el));
      el = parent;
    }
    return el ? path : null;
  }
  function at(path) {
    var el = document.documentElement;
    for (var i = 0; el && i < path.length; ++i) el = el.children[path[i]];
    return el || null;
  }
  // Elements of the page as loaded, kept up to date by each patch: counting
  // a big page's elements would take longer than the patch itself.
  var elements = document.getElementsByTagName('*').length;
  function place() {
    var el = outlinedPath ? at(outlinedPath) : null;
    if (!box) {
      if (!el) return;
      box = document.createElement('div');
      document.documentElement.appendChild(box);
    }
    if (!box.isConnected) document.documentElement.appendChild(box);
    if (!el) {
      box.style.cssText = 'display:none !important';
    } else {
      var r = el.getBoundingClientRect();
      box.style.cssText = 'position:absolute !important; display:block !important; margin:0 !important;' +
        'padding:0 !important; border:0 !important; pointer-events:none !important;' +
        'z-index:2147483647 !important; outline:2px solid rgba(30,110,230,0.85) !important;' +
        'background:rgba(30,110,230,0.08) !important;' +
        'left:' + (r.left + window.scrollX) + 'px !important; top:' + (r.top + window.scrollY) + 'px !important;' +
        'width:' + r.width + 'px !important; height:' + r.height + 'px !important;';
    }
    watch.takeRecords();
  }
  function build(n) {
    if (typeof n === 'string') return document.createTextNode(n);
    if (!Array.isArray(n)) return document.createComment(n.m);
    if (n[1] !== 0) throw new Error('namespace');
    var el = document.createElement(n[0]);
    n[2].forEach(function (a) {
      if (a[2] !== 0) throw new Error('namespace');
      el.setAttribute(a[0], a[1]);
    });
    for (var i = 3; i < n.length; ++i) el.appendChild(build(n[i]));
    return el;
  }

  // Whether node has the shape of n: the same kind, element name, attribute
  // names in order and child count, all the way down. Such a node takes the
  // new content in place, which the engine lays out again far faster than a
  // node put in anew.
  function fits(node, n) {
    if (typeof n === 'string') return node.nodeType === 3;
    if (!Array.isArray(n)) return node.nodeType === 8;
    if (node.nodeType !== 1 || n[1] !== 0 || node.namespaceURI !== 'http://www.w3.org/1999/xhtml' ||
        node.localName !== n[0] || node.attributes.length !== n[2].length ||
        node.childNodes.length !== n.length - 3) return false;
    for (var a = 0; a < n[2].length; ++a)
      if (n[2][a][2] !== 0 || node.attributes[a].name !== n[2][a][0]) return false;
    for (var i = 3; i < n.length; ++i)
      if (!fits(node.childNodes[i - 3], n[i])) return false;
    return true;
  }
  function update(node, n) {
    if (typeof n === 'string' || !Array.isArray(n)) {
      var data = typeof n === 'string' ? n : n.m;
      if (node.data !== data) node.data = data;
      return;
    }
    n[2].forEach(function (a) { if (node.getAttribute(a[0]) !== a[1]) node.setAttribute(a[0], a[1]); });
    for (var i = 3; i < n.length; ++i) update(node.childNodes[i - 3], n[i]);
  }

  window.addEventListener('click', function (e) {
    if (!e.altKey || e.button !== 0) return;
    e.preventDefault();
    e.stopImmediatePropagation();
    var target = e.target instanceof Element ? e.target : e.target.parentElement;
    var path = pathOf(target);
    if (path && bridge) bridge.elementClicked(path);
  }, true);
  window.addEventListener('resize', function () { if (outlinedPath) place(); });

  window.quillonPreview = {
    outline: function (path, scroll) {
      outlinedPath = path;
      place();
      var el = path ? at(path) : null;
      if (el && scroll) el.scrollIntoView({block: 'nearest', inline: 'nearest'});
      return !!el;
    },
    patch: function (p) {
      note(watch.takeRecords());
      if (dirty || elements !== p.elementsBefore) return false;
      var parent = at(p.parent);
      if (!parent || parent.childNodes.length !== p.before) return false;
      var kept = p.removed === p.nodes.length && p.elementsBefore === p.elementsAfter;
      for (var k = 0; kept && k < p.removed; ++k) kept = fits(parent.childNodes[p.from + k], p.nodes[k]);
      if (kept) {
        for (k = 0; k < p.removed; ++k) update(parent.childNodes[p.from + k], p.nodes[k]);
        watch.takeRecords();
        place();
        return true;
      }
      var made;
      try { made = p.nodes.map(build); } catch (e) { return false; }
      var next = parent.childNodes[p.from + p.removed] || null;
      function elementsIn(n) { return n.nodeType === 1 ? 1 + n.getElementsByTagName('*').length : 0; }
      for (var i = 0; i < p.removed; ++i) elements -= elementsIn(parent.removeChild(parent.childNodes[p.from]));
      var fragment = document.createDocumentFragment();
      made.forEach(function (n) { elements += elementsIn(n); fragment.appendChild(n); });
      parent.insertBefore(fragment, next);
      watch.takeRecords();
      if (parent.childNodes.length !== p.after || elements !== p.elementsAfter) return false;
      place();
      return true;
    },
    changedByPage: function () { note(watch.takeRecords()); return dirty; }
  };
})();
)JS";

// Reads Qt's web channel client library from Qt's resources and returns an empty string when it
// cannot be opened; installScripts() puts it before kScript so that QWebChannel and
// qt.webChannelTransport exist when the preview code runs.
QString channelScript()
{
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Writes a path as a JSON array for the injected script. For example, {2,0,5} gives "[2,0,5]", and
// an empty path gives "[]", which at() in the script resolves to the root element.
QByteArray pathJson(const ElementPath &path)
{
    QByteArray out = "[";
    for (int i = 0; i < path.size(); ++i)
        out += (i ? "," : "") + QByteArray::number(path[i]);
    return out + ']';
}

} // namespace

// Turns the array the script sends into an ElementPath, step by step.
void PreviewChannelObject::elementClicked(const QVariantList &path)
{
    ElementPath p;
    for (const QVariant &step : path) {
        bool ok = false;
        const int index = step.toInt(&ok);
        // A step that is not an integer or is negative drops the whole click, so no partial path
        // is ever emitted.
        if (!ok || index < 0)
            return;
        p.append(index);
    }
    emit clicked(p);
}

PreviewSync::PreviewSync(QWebEnginePage *page, std::function<void()> wantText, QObject *parent)
    : QObject(parent), m_page(page), m_builder(new PageMapBuilder(std::move(wantText), this))
{
    // The page uses the channel for as long as it lives, so the page owns it.
    auto *channel = new QWebChannel(page);
    // The channel parents the object. The script finds it under the name "bridge" through
    // channel.objects.bridge.
    auto *object = new PreviewChannelObject(channel);
    channel->registerObject(QStringLiteral("bridge"), object);
    // The channel lives in the same world as the injected script, so the page's own scripts cannot
    // reach the bridge.
    page->setWebChannel(channel, QWebEngineScript::ApplicationWorld);
    installScripts();
    // An Alt+click is answered with the start of the clicked element in the source. If the map
    // gives a negative offset, the path is unmapped and nothing is emitted.
    connect(object, &PreviewChannelObject::clicked, this, [this](const ElementPath &path) {
        // The current text's map when it is ready: its offsets are those of the source box.
        const std::shared_ptr<const PageMap> map = m_builder->current() ? m_builder->current() : m_shownMap;
        const qsizetype offset = map ? map->startOf(path) : -1;
        if (offset >= 0)
            emit sourceRequested(offset);
    });
    connect(m_builder, &PageMapBuilder::built, this, &PreviewSync::mapBuilt);
    connect(page, &QWebEnginePage::loadFinished, this, &PreviewSync::loadFinished);
}

PreviewSync::~PreviewSync() = default;

// The script runs once the document is parsed and only in the main frame, so elements inside
// frames never report paths and are never patched.
void PreviewSync::installScripts()
{
    QWebEngineScript script;
    script.setName(kScriptName);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(channelScript() + QString::fromUtf8(kScript));
    m_page->scripts().insert(script);
}

void PreviewSync::textChanged()
{
    m_builder->textChanged();
}

void PreviewSync::offerText(const QString &text)
{
    m_builder->buildNow(text);
}

// Moving out of the shared pointer leaves m_shownMap empty, so patchable() is false and the next
// show() reloads instead of patching against the old page's map.
void PreviewSync::pageReplaced()
{
    m_builder->forgetCurrent();
    m_builder->release(std::move(m_shownMap));
}

void PreviewSync::caretMoved(qsizetype offset)
{
    m_caret = offset;
    outlineCaret();
}

// Turning following off clears the outline only when one is shown. Passing a null path to the
// script hides its box.
void PreviewSync::setFollowCaret(bool on)
{
    m_follow = on;
    if (on) {
        outlineCaret();
    } else if (m_outlineShown) {
        m_outlineShown = false;
        m_outlined.clear();
        if (m_page)
            m_page->runJavaScript(QStringLiteral("window.quillonPreview && quillonPreview.outline(null, false)"),
                                  QWebEngineScript::ApplicationWorld);
    }
}

// Does nothing while following is off, while no current map exists, or while the map stopped at a
// parse limit.
void PreviewSync::outlineCaret()
{
    const std::shared_ptr<const PageMap> map = m_builder->current();
    // A page past a parse limit has no elements mapped: nothing to point at.
    if (!m_follow || !map || map->limitPassed().kind != ParseLimit::None)
        return;
    const ElementPath path = map->pathAt(m_caret);
    // The same element as the one already outlined needs no new script call, so a caret moving
    // inside one element does not rescroll the view.
    if (m_outlineShown && path == m_outlined)
        return;
    outline(path);
}

void PreviewSync::outline(const ElementPath &path)
{
    if (!m_page)
        return;
    m_outlined = path;
    m_outlineShown = true;
    m_page->runJavaScript(QStringLiteral("window.quillonPreview && quillonPreview.outline(%1, true)")
                              .arg(QString::fromLatin1(pathJson(path))),
                          QWebEngineScript::ApplicationWorld);
}

// Only records the text and address; loadFinished() compares the finished load's URL with
// m_writtenAddress to decide whether the page shows this text.
void PreviewSync::written(const QString &text, const QUrl &address)
{
    m_writtenText = text;
    m_writtenAddress = address;
}

// Returns early only when the last load was known and history still stands at the written address,
// so the earlier text and map stay valid.
void PreviewSync::loadFinished(bool ok)
{
    // A navigation the page started and the preview refused (a refresh, a
    // script moving the page elsewhere) ends unfinished and leaves the
    // document shown as it was.
    if (!ok && m_shownKnown && m_page && m_page->history()->currentItem().url() == m_writtenAddress)
        return;
    // The page counts as known only after a successful load of exactly the written address. Any
    // other load leaves nothing to patch against.
    m_shownKnown = ok && m_page && m_page->url() == m_writtenAddress;
    m_shownText = m_shownKnown ? m_writtenText : QString();
    // The previous shown map goes back to the builder before it is replaced.
    m_builder->release(std::move(m_shownMap));
    // The current map is reused only when it was built from exactly the shown text; otherwise
    // mapBuilt() supplies it later.
    m_shownMap = m_shownKnown && m_builder->current() && m_builder->currentText() == m_shownText ? m_builder->current()
                                                                                                 : nullptr;
    // A fresh document has no outline yet.
    m_outlineShown = false;
    outlineCaret();
}

// Fills in the shown map once the builder has mapped the shown text, then finishes a show() that
// was waiting for a map.
void PreviewSync::mapBuilt()
{
    if (m_shownKnown && !m_shownMap && m_builder->currentText() == m_shownText)
        m_shownMap = m_builder->current();
    if (m_waiting) {
        m_waiting = false;
        // The builder may have mapped a newer text than the one show() asked for; then no patch
        // can be planned for the target and the page is reloaded.
        if (m_builder->currentText() == m_target)
            tryPatch();
        else
            reloadInstead();
    }
    outlineCaret();
}

void PreviewSync::show(const QString &text, std::function<void()> reload)
{
    // The view shows this very text already (as after a page was opened, when
    // the change of the text is its loading): there is nothing to show anew.
    if (m_shownKnown && text == m_shownText)
        return;
    m_target = text;
    m_reload = std::move(reload);
    // Without a known page and its map there is nothing to diff against, so the change goes out by
    // reload.
    if (!m_shownKnown || !m_shownMap) {
        reloadInstead(text);
        return;
    }
    // If the map of this very text is ready, the patch is planned now. Otherwise m_waiting holds
    // the change until mapBuilt().
    if (m_builder->current() && m_builder->currentText() == text) {
        tryPatch();
    } else {
        m_waiting = true;
        m_builder->buildNow(text);
    }
}

// Marks the page unknown until the next loadFinished() and asks for a map right away so that the
// following change can be patched.
void PreviewSync::reloadInstead(const QString &currentText)
{
    m_lastWay = Way::Reload;
    m_shownKnown = false;
    // The reloaded page's map is wanted soon: the next change may be patched in.
    m_builder->buildNow(currentText);
    // The callback is taken out before it runs, so each show() reloads at most once even if
    // several failure paths reach here.
    if (m_reload)
        std::exchange(m_reload, nullptr)();
}

// Plans the node replacement between the shown text and its map and the target text and its map,
// serializes it as a call to the script's patch(), and reloads whenever a step fails.
void PreviewSync::tryPatch()
{
    const std::shared_ptr<const PageMap> next = m_builder->current();
    PreviewPatch patch;
    if (!planPatch(m_shownText, *m_shownMap, m_target, *next, patch)) {
        reloadInstead();
        return;
    }
    QByteArray nodes = "[";
    for (size_t i = 0; i < patch.added.size(); ++i) {
        // An added node the map cannot serialize makes the whole patch impossible.
        const QByteArray node = next->nodeJson(patch.added[i]);
        if (node.isEmpty()) {
            reloadInstead();
            return;
        }
        if (i)
            nodes += ',';
        nodes += node;
    }
    nodes += ']';
    // The counts let the script check that the page still has the expected shape before and after
    // the change. The expression yields false when the script is absent, which patchDone() turns
    // into a reload.
    const QByteArray call =
        "window.quillonPreview ? quillonPreview.patch({parent:" + pathJson(patch.parent)
        + ",from:" + QByteArray::number(patch.from) + ",removed:" + QByteArray::number(patch.removed) + ",before:"
        + QByteArray::number(patch.childNodesBefore) + ",after:" + QByteArray::number(patch.childNodesAfter)
        + ",elementsBefore:" + QByteArray::number(patch.elementsBefore)
        + ",elementsAfter:" + QByteArray::number(patch.elementsAfter) + ",nodes:" + nodes + "}) : false";
    if (!m_page) {
        reloadInstead();
        return;
    }
    // busy() reports true from here until the script answers.
    m_patching = true;
    // The QPointer drops the answer if this object is destroyed first. The map and text captured
    // here are those of the target when the patch was sent, not of any later change.
    m_page->runJavaScript(QString::fromUtf8(call), QWebEngineScript::ApplicationWorld,
                          [self = QPointer<PreviewSync>(this), next, text = m_target](const QVariant &result) {
                              if (self)
                                  self->patchDone(result.toBool(), next, text);
                          });
}

// Disconnects the page's signals and drops the reload callback, so a late load or patch answer has
// no effect on the editor.
void PreviewSync::releasePage()
{
    if (m_page)
        m_page->disconnect(this);
    m_page = nullptr;
    m_reload = nullptr;
}

// On success the target becomes the shown text, its map replaces the shown one, and the old map is
// returned to the builder.
void PreviewSync::patchDone(bool ok, std::shared_ptr<const PageMap> next, const QString &text)
{
    m_patching = false;
    // The page answered as it went (releasePage()).
    if (!m_page)
        return;
    if (ok) {
        m_lastWay = Way::Patch;
        m_shownText = text;
        m_builder->release(std::exchange(m_shownMap, next));
        // The change is shown, so the pending reload callback is no longer needed.
        m_reload = nullptr;
        emit patched();
    } else {
        // The script refused or failed, for example because the page's scripts changed the
        // document or the counts did not match, so the change is shown by reloading.
        reloadInstead();
    }
}

} // namespace quillon
