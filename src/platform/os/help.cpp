/*
 * Turns a topic into the URL of an HTML page and shows that page in one window shared by the whole
 * program. A topic is split into file name and anchor, the file is looked for folder by folder,
 * and the contents page stands in when nothing is found. The free functions share g_owner and
 * g_window: showHelp builds the window on first use and reuses it while it exists, so an owner set
 * later does not become the parent of a window already built.
 */
#include "platform/os/help.h"

#include "platform/os/folders.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QKeySequence>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

namespace os {

namespace {

const QString kHelpTitle = QStringLiteral("Ajuda");

struct TopicName {
    QString file;
    QString fragment;
};

// "vendas#total" gives the file "vendas.html" and the fragment "total"; a blank topic gives
// "index.html". The anchor is cut off first, so the extension lands on the file name and not after
// the anchor.
TopicName splitTopic(const QString& topic)
{
    QString name = topic.trimmed();
    if (name.isEmpty())
        name = QLatin1String(HelpContentsTopic);
    TopicName out;
    const qsizetype hash = name.indexOf(u'#');
    if (hash >= 0) {
        out.fragment = name.mid(hash + 1);
        name.truncate(hash);
    }
    if (!name.endsWith(QLatin1String(".html"), Qt::CaseInsensitive)
        && !name.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive))
        name += QLatin1String(".html");
    out.file = name;
    return out;
}

// A resource path such as ":/help/index.html" needs the form "qrc:/help/index.html" to be a URL.
// The anchor is set separately because fromLocalFile would take a "#" as part of the file name.
QUrl pageUrl(const QString& path, const QString& fragment)
{
    QUrl url = path.startsWith(u':') ? QUrl(QStringLiteral("qrc") + path) : QUrl::fromLocalFile(path);
    if (!fragment.isEmpty())
        url.setFragment(fragment);
    return url;
}

// QPointer turns null when its widget is destroyed, so a help window deleted along with its parent
// is not used again.
QPointer<QWidget> g_owner;
QPointer<HelpWindow> g_window;

// The window the help is asked from: the modal window in front when there
// is one (it blocks every other), else the active window, else the owner.
QWidget* askingWindow()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    // Help asked for from the help window itself falls through to the owner, so the window is not
    // placed above itself.
    if (QWidget* active = QApplication::activeWindow(); active && active != g_window)
        return active;
    return g_owner;
}

// Sets the help window above the window that asks for it: a window modal
// for the whole program leaves its own dependent windows free, so the help
// can be read, scrolled and closed while that window stays open.
void standAbove(HelpWindow* help, QWidget* asking)
{
    QWindow* own = help->windowHandle();
    QWindow* above = asking ? asking->window()->windowHandle() : nullptr;
    if (own && above && own != above && own->transientParent() != above)
        own->setTransientParent(above);
}

// Keeps the help window, frame included, inside the free area of the screen
// the asking window is on; the first time it opens it stands in the middle.
void fitOnScreen(HelpWindow* help, QWidget* asking, bool centre)
{
    QScreen* screen = asking ? asking->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // A window that has not been shown yet may report no frame, so the asking window's frame is
    // used as an estimate.
    QMargins frame = help->windowHandle() ? help->windowHandle()->frameMargins() : QMargins();
    if (frame.isNull() && asking && asking->window()->windowHandle())
        frame = asking->window()->windowHandle()->frameMargins();   // the same window manager frames both
    // With a free area of 800 x 500 and a frame of 4 at the sides and bottom and 30 on top, 792 x
    // 466 is left inside, and a 720 x 540 window shrinks to 720 x 466.
    const QSize inside = help->size().boundedTo(area.size().shrunkBy(frame));
    if (inside != help->size())
        help->resize(inside);
    // For a window, pos() is the corner of the frame while size() leaves the frame out, so the
    // frame is added to the size only.
    QRect outer(help->pos(), inside.grownBy(frame));
    if (centre)
        outer.moveCenter(area.center());
    // The upper bound is the last position where the whole window still fits: an area 1920 wide
    // from 0 and a window 728 wide give at most 1192.
    outer.moveLeft(qBound(area.left(), outer.left(), area.left() + area.width() - outer.width()));
    outer.moveTop(qBound(area.top(), outer.top(), area.top() + area.height() - outer.height()));
    if (outer.topLeft() != help->pos())
        help->move(outer.topLeft());
}

} // namespace

QStringList helpSearchPaths()
{
    return {joinPath(programFolder(), QStringLiteral("help")), QStringLiteral(":/help"),
            QStringLiteral(":/quelvo/os/help")};
}

QString findHelpPage(const QString& topic)
{
    const QString file = splitTopic(topic).file;
    for (const QString& folder : helpSearchPaths()) {
        // The lower-case name is tried in the same folder before moving on, so "Vendas" also finds
        // "vendas.html" where file names are case-sensitive.
        for (const QString& name : {file, file.toLower()}) {
            const QString path = folder.startsWith(u':') ? folder + u'/' + name : joinPath(folder, name);
            if (QFileInfo(path).isFile())
                return path;
        }
    }
    return {};
}

// Qt::Window keeps this a separate window although it has a parent; the parent still deletes it.
HelpWindow::HelpWindow(QWidget* owner) : QWidget(owner, Qt::Window), browser_(new QTextBrowser(this))
{
    setWindowTitle(kHelpTitle);
    resize(720, 540);

    auto* toolBar = new QToolBar(this);
    QAction* contents = toolBar->addAction(QStringLiteral("Conteúdo"), this, [this] { showContents(); });
    contents->setShortcut(QKeySequence(Qt::Key_F1));
    QAction* back = toolBar->addAction(QStringLiteral("Voltar"), browser_, &QTextBrowser::backward);
    back->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Left));
    QAction* forward = toolBar->addAction(QStringLiteral("Avançar"), browser_, &QTextBrowser::forward);
    forward->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Right));
    for (QAction* a : {contents, back, forward})
        a->setShortcutContext(Qt::WindowShortcut);
    connect(browser_, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(browser_, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    // The signals above report changes in the history, so the buttons' state before the first page
    // is set here.
    back->setEnabled(false);
    forward->setEnabled(false);
    new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QWidget::close);

    browser_->setOpenExternalLinks(true);
    // Lets a relative link on a page in one folder reach a page that exists only in another.
    browser_->setSearchPaths(helpSearchPaths());
    connect(browser_, &QTextBrowser::sourceChanged, this, [this] { updateTitle(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolBar);
    layout->addWidget(browser_);
}

bool HelpWindow::showTopic(const QString& topic)
{
    const TopicName name = splitTopic(topic);
    QString path = findHelpPage(topic);
    const bool found = !path.isEmpty();
    if (!found)
        path = findHelpPage(QLatin1String(HelpContentsTopic));
    // The anchor belongs to the page asked for, so it is dropped when the contents page takes its
    // place.
    browser_->setSource(pageUrl(path, found ? name.fragment : QString()));
    updateTitle();
    return found;
}

void HelpWindow::showContents()
{
    showTopic(QLatin1String(HelpContentsTopic));
}

QString HelpWindow::currentTopic() const
{
    // The URL's path leaves the anchor out, and only the last extension is removed:
    // "vendas.html#total" answers "vendas".
    return QFileInfo(browser_->source().path()).completeBaseName();
}

void HelpWindow::updateTitle()
{
    const QString title = browser_->documentTitle().trimmed();
    setWindowTitle(title.isEmpty() ? kHelpTitle : title);
}

void setHelpOwner(QWidget* owner)
{
    g_owner = owner;
}

bool showHelp(const QString& topic)
{
    // Taken before the help window is created or activated, while the window the user was working
    // in is still the active one.
    QWidget* asking = askingWindow();
    const bool first = !g_window;
    if (first)
        g_window = new HelpWindow(g_owner);
    const bool found = g_window->showTopic(topic);
    g_window->winId();   // its window exists, to be set above the asking one before it shows
    standAbove(g_window, asking);
    fitOnScreen(g_window, asking, first);
    g_window->show();
    g_window->raise();
    g_window->activateWindow();
    return found;
}

void closeHelp()
{
    if (g_window) {
        g_window->close();
        // close() only hides the window; deleting it also clears g_window, so the next showHelp
        // builds and centres a new one.
        delete g_window.data();
    }
}

HelpWindow* currentHelpWindow()
{
    return g_window.data();
}

} // namespace os
