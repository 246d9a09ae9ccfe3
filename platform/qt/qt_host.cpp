// The toolkit under the window system: top-level windows as Qt widgets that
// show our back buffers, Qt's input turned into our messages, message boxes,
// text rendering and the event loop the queue waits on.
#include "platform/qt/qt_host.h"

#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFontMetrics>
#include <QGridLayout>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QResource>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <xcb/xcb.h>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <tuple>

#include "platform/qt/dialog_qt.h"
#include "platform/qt/file_dialog_qt.h"
#include "platform/qt/help_qt.h"
#include "platform/window/host.h"
#include "platform/window/message_box.h"
#include "platform/window/window_record.h"

namespace {

// Set while the toolkit is being told the model's geometry, so the events
// that causes are not taken for the user's own moves and resizes.
bool applying = false;

QImage ImageOf(const Surface& surface)
{
    return QImage(reinterpret_cast<const uchar*>(surface.pixels.data()), surface.width, surface.height,
                  surface.width * 4, QImage::Format_RGB32);
}

QImage WritableImageOf(Surface& surface)
{
    return QImage(reinterpret_cast<uchar*>(surface.pixels.data()), surface.width, surface.height,
                  surface.width * 4, QImage::Format_RGB32);
}

// Text on a screen of more device pixels than ours (a scale factor of 2):
// the back buffers hold it at one pixel of ours a glyph pixel, which the
// screen would show doubled and blurred. Each text drawn is kept with the
// pixels it lies on, before and after it, and drawn again at the screen's own
// density over the doubled one, for as long as nothing has drawn over it.
struct SharpText {
    QRect area;              // in the back buffer
    QImage under, drawn;     // the area before and after the text
    QRegion clip;
    QFont font;
    QColor colour;
    QPoint baseline;
    QString text;
};
std::map<const Surface*, std::vector<SharpText>> sharpTexts;

bool DenseScreen()
{
    return qApp->devicePixelRatio() > 1.0;
}

bool Intact(const Surface& surface, const SharpText& text)
{
    return QRect(0, 0, surface.width, surface.height).contains(text.area) &&
           ImageOf(surface).copy(text.area) == text.drawn;
}

// Draws the surface's texts anew at the screen's density, the surface's
// top-left corner at offset.
void DrawSharpTexts(QPainter& painter, const Surface& surface, const QPoint& offset)
{
    auto found = sharpTexts.find(&surface);
    if (found == sharpTexts.end()) return;
    std::vector<SharpText>& texts = found->second;
    texts.erase(std::remove_if(texts.begin(), texts.end(), [&](const SharpText& t) { return !Intact(surface, t); }),
                texts.end());
    for (const SharpText& t : texts) {
        painter.save();
        painter.translate(offset);
        painter.drawImage(t.area.topLeft(), t.under);
        painter.setClipRegion(t.clip, Qt::IntersectClip);
        painter.setFont(t.font);
        painter.setPen(t.colour);
        painter.drawText(t.baseline, t.text);
        painter.restore();
    }
}

uint16_t KeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    uint16_t flags = 0;
    if (buttons & Qt::LeftButton) flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton) flags |= MK_RBUTTON;
    if (modifiers & Qt::ShiftModifier) flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier) flags |= MK_CONTROL;
    return flags;
}

void NoteModifiers(Qt::KeyboardModifiers modifiers)
{
    SetKeyDown(VK_SHIFT, modifiers & Qt::ShiftModifier);
    SetKeyDown(VK_CONTROL, modifiers & Qt::ControlModifier);
    SetKeyDown(VK_MENU, modifiers & Qt::AltModifier);
}

// Qt's key codes as the virtual keys of our messages. A key without a name
// of ours still counts as a key pressed (full screen ends on any key).
uint16_t VirtualKey(int key)
{
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<uint16_t>(VK_F1 + (key - Qt::Key_F1));
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<uint16_t>('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<uint16_t>('0' + (key - Qt::Key_0));
    switch (key) {
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: case Qt::Key_AltGr: return VK_MENU;
    case Qt::Key_Meta: case Qt::Key_Super_L: case Qt::Key_Super_R: return VK_LWIN;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Print: case Qt::Key_SysReq: return VK_SNAPSHOT;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Plus: case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_Minus: return VK_OEM_MINUS;
    case Qt::Key_Asterisk: return VK_MULTIPLY;
    default: return VK_OEM_8;
    }
}

class ClientWidget : public QWidget {
public:
    explicit ClientWidget(WindowId id) : id_(id)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMouseTracking(true);
        setFocusPolicy(Qt::StrongFocus);
        setAcceptDrops(true);
    }

    // What was presented and has not reached the screen yet: the toolkit's
    // region, and before it the latest areas as plain rectangles, so that a
    // load's rows, presented one at a time, cost no region operation each.
    QRegion unshown;
    std::vector<QRect> pending;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        unshown -= event->region();
        QPainter painter(this);
        painter.setClipRegion(event->region());
        const Surface& main = WindowSurface(id_);
        if (main.width > 0 && main.height > 0) {
            painter.drawImage(0, 0, ImageOf(main));
            DrawSharpTexts(painter, main, QPoint(0, 0));
        }
        for (WindowId child : ChildrenOf(id_)) {
            const WindowRecord* r = FindWindowRecord(child);
            if (!r || !r->visible || r->surface.width <= 0 || r->surface.height <= 0) continue;
            painter.drawImage(r->rect.left, r->rect.top, ImageOf(r->surface));
            DrawSharpTexts(painter, r->surface, QPoint(r->rect.left, r->rect.top));
        }
    }
    void resizeEvent(QResizeEvent*) override
    {
        const WindowRecord* r = FindWindowRecord(id_);
        if (applying || !window()->isVisible() || !r || r->minimized) return;
        NoteWindowResized(id_, width(), height(), r->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED);
    }
    void mousePressEvent(QMouseEvent* e) override { Mouse(e, e->button() == Qt::RightButton ? WM_RBUTTONDOWN : WM_LBUTTONDOWN); }
    void mouseReleaseEvent(QMouseEvent* e) override { Mouse(e, e->button() == Qt::RightButton ? WM_RBUTTONUP : WM_LBUTTONUP); }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        Mouse(e, e->button() == Qt::RightButton ? WM_RBUTTONDOWN : WM_LBUTTONDBLCLK);
    }
    void mouseMoveEvent(QMouseEvent* e) override { Mouse(e, WM_MOUSEMOVE); }
    void wheelEvent(QWheelEvent* e) override
    {
        // Whole notches of 120; the desktop's lines a notch go with them.
        wheel_ += e->angleDelta();
        QPoint notches(wheel_.x() / 120, wheel_.y() / 120);
        wheel_ -= notches * 120;
        SetWheelScrollLines(QApplication::wheelScrollLines());
        uint16_t keys = KeyFlags(e->buttons(), e->modifiers());
        if (notches.y() != 0) PostMessageTo(id_, WM_MOUSEWHEEL, keys, notches.y());
        if (notches.x() != 0) PostMessageTo(id_, WM_MOUSEHWHEEL, keys, notches.x());
    }
    void keyPressEvent(QKeyEvent* e) override { Key(e, true); }
    void keyReleaseEvent(QKeyEvent* e) override { Key(e, false); }
    bool focusNextPrevChild(bool) override { return false; }   // Tab is a key of ours
    // A text/uri-list drag is taken when it names at least one local file;
    // other addresses in it are left out.
    static std::vector<std::string> LocalFiles(const QMimeData* data)
    {
        std::vector<std::string> paths;
        for (const QUrl& url : data->urls())
            if (IsHere(url)) paths.push_back(QFile::encodeName(WithoutHost(url).toLocalFile()).toStdString());
        return paths;
    }
    // A file address names a file of this machine when it has no host or
    // "localhost"; one of another host is no file here.
    static bool IsHere(const QUrl& url)
    {
        return url.isLocalFile() &&
               (url.host().isEmpty() || url.host().compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0);
    }
    static QUrl WithoutHost(QUrl url)
    {
        url.setHost(QString());
        return url;
    }
    void dragEnterEvent(QDragEnterEvent* e) override
    {
        if (AcceptsDroppedFiles(id_) && !LocalFiles(e->mimeData()).empty()) e->acceptProposedAction();
    }
    void dropEvent(QDropEvent* e) override
    {
        if (DropFiles(id_, LocalFiles(e->mimeData())) != 0) e->acceptProposedAction();
    }

private:
    void Mouse(QMouseEvent* e, uint16_t message)
    {
        NoteModifiers(e->modifiers());
        QPoint p = e->position().toPoint();
        NoteMouse(id_, message, KeyFlags(e->buttons() | e->button(), e->modifiers()), p.x(), p.y());
    }
    void Key(QKeyEvent* e, bool down)
    {
        NoteModifiers(e->modifiers());
        if (e->key() == 0) return;   // text from an input method, no key
        uint16_t key = VirtualKey(e->key());
        bool alt = (e->modifiers() & Qt::AltModifier) && key != VK_MENU;
        uint16_t message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
        NoteKey(id_, message, key);
    }

    WindowId id_;
    QPoint wheel_;
};

class TopWidget : public QWidget {
public:
    explicit TopWidget(WindowId id) : id_(id)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        menuBar_ = new QMenuBar(this);
        client_ = new ClientWidget(id);
        layout->setMenuBar(menuBar_);
        layout->addWidget(client_);
        // Keys belong to the client area, however the window got the focus.
        setFocusProxy(client_);
        client_->setFocus();
        BuildMenu();
    }
    ClientWidget* client() { return client_; }
    bool exposedOnce = false;
    // Where the window manager's frame is, from the window's own place: the
    // toolkit forgets the frame's size through full screen (the frame is gone
    // then) until the window manager tells it again, so the last size it
    // knew stands in meanwhile.
    QPoint FramePosition()
    {
        QRect outer = frameGeometry(), inner = geometry();
        if (!isFullScreen() && outer != inner) frame_ = QPoint(inner.left() - outer.left(), inner.top() - outer.top());
        return inner.topLeft() - frame_;
    }
    // Places the frame there, the client area beneath it of this size.
    void PlaceFrame(const QPoint& place, const QSize& size)
    {
        FramePosition();
        setGeometry(QRect(place + frame_, size));
    }
    QMenuBar* menuBar() { return menuBar_; }
    std::map<uint16_t, QAction*>& actions() { return actions_; }

protected:
    void closeEvent(QCloseEvent* e) override
    {
        e->ignore();
        PostMessageTo(id_, WM_CLOSE, 0, 0);
    }
    void moveEvent(QMoveEvent*) override
    {
        if (applying || !isVisible() || isFullScreen()) return;
        QPoint frame = FramePosition();
        NoteWindowMoved(id_, frame.x(), frame.y());
    }
    void changeEvent(QEvent* e) override
    {
        if (e->type() == QEvent::WindowStateChange) {
            const WindowRecord* r = FindWindowRecord(id_);
            if (r && isMinimized() != r->minimized) {
                uint16_t type = isMinimized() ? SIZE_MINIMIZED : (isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED);
                NoteWindowResized(id_, client_->width(), client_->height(), type);
            }
        }
        QWidget::changeEvent(e);
    }

private:
    void BuildMenu()
    {
        for (const MenuPopup& popup : MenuPopups(WindowMenu(id_))) {
            QMenu* menu = menuBar_->addMenu(QString::fromStdString(popup.title));
            for (const MenuItem& item : popup.items) {
                if (item.command == 0) {
                    menu->addSeparator();
                    continue;
                }
                QString text = QString::fromStdString(item.text);
                text.replace(QStringLiteral("\tf"), QStringLiteral("\tF"));
                QAction* action = menu->addAction(text);
                uint16_t command = item.command;
                WindowId id = id_;
                QObject::connect(action, &QAction::triggered, [id, command] { PostMessageTo(id, WM_COMMAND, command, 0); });
                actions_[command] = action;
            }
            // A menu closed from the keyboard (Escape) would leave the bar
            // holding the keys until a second Escape: they go back to the
            // picture, unless another menu of the bar opened meanwhile.
            QObject::connect(menu, &QMenu::aboutToHide, this, [this] {
                QTimer::singleShot(0, this, [this] {
                    if (QApplication::activePopupWidget() == nullptr && menuBar_->hasFocus()) client_->setFocus();
                });
            });
        }
        if (menuBar_->actions().isEmpty()) menuBar_->hide();
    }

    WindowId id_;
    QPoint frame_;
    QMenuBar* menuBar_;
    ClientWidget* client_;
    std::map<uint16_t, QAction*> actions_;
};

struct QtState {
    std::unique_ptr<QApplication> app;
    std::map<WindowId, std::unique_ptr<TopWidget>> tops;
    std::unique_ptr<QTimer> wake;
    std::unique_ptr<QSocketNotifier> raiseRequests;
    std::unique_ptr<QSocketNotifier> endSignals;
    // The display's answer, held until the toolkit has its own connection:
    // an X server resets when its last client leaves, and refuses meanwhile.
    xcb_connection_t* displayProbe = nullptr;
    int argc = 1;
    char* argv[2] = {const_cast<char*>("velmorin"), nullptr};
};

// Never destroyed: Qt's own globals may be gone by the time static
// destructors would run, and the process ends right after anyway.
QtState& State()
{
    static QtState* state = new QtState;
    return *state;
}

TopWidget* TopOf(WindowId window)
{
    auto it = State().tops.find(window);
    return it == State().tops.end() ? nullptr : it->second.get();
}

// Each size drawn for itself, so the window manager scales none of them.
// They are held decoded (blue, green, red, alpha a pixel): decoding six
// PNGs cost start-up more than all the rest of the icon's work.
QIcon ApplicationIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        QByteArray pixels = QResource(QStringLiteral(":/icons/velmorin-%1.bgra").arg(size)).uncompressedData();
        if (pixels.size() != size * size * 4) continue;
        // Read as bytes in a fixed order, then red and blue swapped: right
        // on machines of either byte order.
        QImage image(reinterpret_cast<const uchar*>(pixels.constData()), size, size, QImage::Format_RGBA8888);
        icon.addPixmap(QPixmap::fromImage(image.rgbSwapped()));
    }
    return icon;
}
// Menus whose items changed since the toolkit last showed them.
std::vector<WindowId> changedMenus;

// The arrow asked for reaches the toolkit, like a menu's change, only when it
// next runs or shows a frame: a show's step puts up the hourglass and takes it
// down again for every picture, each a request to the display.
CursorShape askedCursor = kCursorShapeArrow;
std::map<WindowId, CursorShape> shownCursor;

void ShowChangedMenus();
void HandOverAllPending();
void ShowAskedCursor();

void WaitForEvents(int32_t timeoutMs)
{
    ShowChangedMenus();
    ShowAskedCursor();
    HandOverAllPending();
    QtState& q = State();
    if (timeoutMs >= 0) q.wake->start(timeoutMs);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    q.wake->stop();
}

// A load polls once per row; asking the toolkit at most every few
// milliseconds keeps input prompt without costing the load its speed.
void PollEvents()
{
    using Clock = std::chrono::steady_clock;
    static Clock::time_point last;
    Clock::time_point now = Clock::now();
    if (now - last < std::chrono::milliseconds(5)) return;
    last = now;
    ShowChangedMenus();
    ShowAskedCursor();
    HandOverAllPending();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void WindowCreated(WindowId window)
{
    auto top = std::make_unique<TopWidget>(window);
    top->setAttribute(Qt::WA_DeleteOnClose, false);
    State().tops[window] = std::move(top);
}

void WindowDestroyed(WindowId window)
{
    shownCursor.erase(window);
    State().tops.erase(window);
}

void SyncMenu(TopWidget& top, WindowId window)
{
    for (auto& [command, action] : top.actions()) {
        uint16_t state = MenuItemState(WindowMenu(window), command);
        if (state == kNoSuchItem) continue;
        // Each change costs the toolkit a notice to every view of the action:
        // only what differs is set.
        bool enabled = !(state & MF_GRAYED), checked = state & MF_CHECKED;
        if (action->isEnabled() != enabled) action->setEnabled(enabled);
        if (action->isChecked() == checked && action->isCheckable() == checked) continue;
        action->setCheckable(true);
        action->setChecked(checked);
        action->setCheckable(checked);
    }
}

void ShowChangedMenus()
{
    std::vector<WindowId> menus;
    menus.swap(changedMenus);
    for (WindowId window : menus)
        if (TopWidget* top = TopOf(window)) SyncMenu(*top, window);
}

// A window just shown gets its place on the screen before anything else
// runs, so that a load started at once (and handing nobody a turn) can show
// its rows. Only the toolkit's own events run meanwhile; the moves and resizes
// they bring are ours (applying is set).
void WaitUntilExposed(TopWidget& top)
{
    constexpr int kLongestWaitMs = 2000;
    QElapsedTimer waited;
    waited.start();
    QtState& q = State();
    while (!(top.windowHandle() && top.windowHandle()->isExposed()) && waited.elapsed() < kLongestWaitMs) {
        // Waiting is what sends the toolkit's requests to the display.
        q.wake->start(20);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
        q.wake->stop();
    }
    top.exposedOnce = true;
}

void WindowChanged(WindowId window)
{
    TopWidget* top = TopOf(window);
    const WindowRecord* r = FindWindowRecord(window);
    if (!top || !r) return;
    top->setWindowTitle(QString::fromStdString(r->caption));
    SyncMenu(*top, window);
    top->menuBar()->setVisible(r->menuVisible && !top->actions().empty());
    if (!r->visible) {
        top->hide();
        return;
    }
    applying = true;
    if (r->fullScreen) {
        // Without a window manager the full-screen state alone changes nothing.
        if (!top->isFullScreen()) top->showFullScreen();
        if (top->geometry() != QRect(0, 0, r->clientWidth, r->clientHeight))
            top->setGeometry(0, 0, r->clientWidth, r->clientHeight);
    } else if (r->minimized) {
        if (!top->isMinimized()) top->showMinimized();
    } else {
        // Out of full screen first: the window manager takes no place for a
        // full-screen window, and would keep the place asked meanwhile as the
        // window's own, without its frame.
        if (top->isFullScreen()) top->showNormal();
        int32_t menuHeight = top->menuBar()->isVisibleTo(top) ? top->menuBar()->sizeHint().height() : 0;
        // The window manager keeps the window at least as large as the procedure allows.
        Point least = WindowSizeLimits(window).minTrackSize;
        top->setMinimumSize(least.x - 2 * SystemMetric(SM_CXFRAME),
                            least.y - 2 * SystemMetric(SM_CYFRAME) - SystemMetric(SM_CYCAPTION));
        QPoint place(r->rect.left, r->rect.top);
        QSize size(r->clientWidth, r->clientHeight + menuHeight);
        if (top->FramePosition() != place || top->size() != size) top->PlaceFrame(place, size);
        if (top->isMinimized() || !top->isVisible()) top->showNormal();
        if (!top->exposedOnce && top->width() > 0 && top->height() > 0) WaitUntilExposed(*top);
    }
    applying = false;
    top->client()->update();
}

// Rectangles whose union is again a rectangle: one holds the other, or they
// share a side's extent and touch or overlap across it.
bool UniteExactly(QRect& run, const QRect& rect)
{
    int left = run.left(), top = run.top(), right = run.right(), bottom = run.bottom();
    bool holds = left <= rect.left() && top <= rect.top() && right >= rect.right() && bottom >= rect.bottom();
    bool held = rect.left() <= left && rect.top() <= top && rect.right() >= right && rect.bottom() >= bottom;
    bool sameColumns = left == rect.left() && right == rect.right();
    bool sameRows = top == rect.top() && bottom == rect.bottom();
    bool touchDown = rect.top() <= bottom + 1 && top <= rect.bottom() + 1;
    bool touchAcross = rect.left() <= right + 1 && left <= rect.right() + 1;
    if (holds) return true;
    if (held || (sameColumns && touchDown) || (sameRows && touchAcross)) {
        run = run.united(rect);
        return true;
    }
    return false;
}

// More separate pieces than this go into the toolkit's region at once.
constexpr size_t kPendingPieces = 16;

void HandOverPending(ClientWidget& client)
{
    for (const QRect& rect : client.pending) client.unshown += rect;
    client.pending.clear();
}

// Before the toolkit runs, it is asked once to paint what waits to be shown.
void HandOverAllPending()
{
    for (auto& [id, top] : State().tops) {
        ClientWidget& client = *top->client();
        HandOverPending(client);
        if (!client.unshown.isEmpty()) client.update(client.unshown);
    }
}

void Present(WindowId window, const Rect& area)
{
    const WindowRecord* r = FindWindowRecord(window);
    int32_t dx = 0, dy = 0;
    while (r && !IsTopLevel(*r)) {
        dx += r->rect.left;
        dy += r->rect.top;
        r = FindWindowRecord(r->parent);
    }
    if (!r) return;
    TopWidget* top = TopOf(r->id);
    if (!top) return;
    ClientWidget& client = *top->client();
    QRect rect(area.left + dx, area.top + dy, area.right - area.left, area.bottom - area.top);
    for (QRect& run : client.pending)
        if (UniteExactly(run, rect)) return;
    if (client.pending.size() == kPendingPieces) HandOverPending(client);
    client.pending.push_back(rect);
}

// Set when a dialog or box takes or gives back the keyboard focus, cleared
// when the whole window is drawn.
bool focusMovedSinceWholeDraw = true;

// A load asks for an update after every row; the screen shows at most one
// frame in this time, and what is held back goes with the next frame or the
// toolkit's next turn.
constexpr std::chrono::milliseconds kFrameTime{10};

void Flush(WindowId window)
{
    using Clock = std::chrono::steady_clock;
    static Clock::time_point last;
    Clock::time_point now = Clock::now();
    if (now - last < kFrameTime) return;
    last = now;
    const WindowRecord* r = FindWindowRecord(window);
    while (r && !IsTopLevel(*r)) r = FindWindowRecord(r->parent);
    TopWidget* top = r ? TopOf(r->id) : nullptr;
    if (!top) return;
    ClientWidget* client = top->client();
    ShowAskedCursor();
    HandOverPending(*client);
    if (!top->isVisible() || client->unshown.isEmpty()) return;
    // The whole client area may lie under the pixels of a dialog just closed,
    // the menu bar too: then the whole window is drawn. Without a dialog in
    // between (a show clears its window for every picture) the client will do.
    if (focusMovedSinceWholeDraw && QRegion(client->rect()).subtracted(client->unshown).isEmpty()) {
        focusMovedSinceWholeDraw = false;
        client->unshown = QRegion();
        // The client paints opaquely, so the toolkit leaves it out of its
        // parent's repaint: it is drawn on its own.
        top->repaint();
        client->repaint();
    } else {
        // The update request is what sends a frame painted outside the
        // toolkit's turn on to the display.
        client->update(client->unshown);
        client->repaint(client->unshown);
    }
}

void MenuChanged(WindowId window)
{
    if (std::find(changedMenus.begin(), changedMenus.end(), window) == changedMenus.end())
        changedMenus.push_back(window);
}

void RaiseWindow(WindowId window)
{
    if (TopWidget* top = TopOf(window)) {
        if (top->isMinimized()) top->showNormal();
        top->raise();
        top->activateWindow();
    }
}

// The busy cursor goes out at once, as work may follow that hands the toolkit
// no turn; the arrow waits for the toolkit's next turn, so that a show's steps
// do not flicker it.
void SetCursor(CursorShape shape)
{
    askedCursor = shape;
    if (shape == kCursorShapeWait) ShowAskedCursor();
}

void ShowAskedCursor()
{
    for (auto& [id, top] : State().tops) {
        auto shown = shownCursor.find(id);
        if (shown != shownCursor.end() && shown->second == askedCursor) continue;
        top->client()->setCursor(askedCursor == kCursorShapeWait ? Qt::WaitCursor : Qt::ArrowCursor);
        shownCursor[id] = askedCursor;
    }
}

// A box sized to a short text would have the window manager cut its
// caption: the box is made as wide as the caption and the title bar's
// buttons beside it.
void WideEnoughForCaption(QMessageBox& box)
{
    constexpr int kTitleButtons = 120;
    int caption = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(box.windowTitle());
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(caption + kTitleButtons, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

struct BoxRun {
    QMessageBox* box;
    bool done = false;
};

int32_t MessageBoxShow(WindowId owner, const std::string& text, const std::string& caption, uint16_t flags)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (flags & 0x00F0) {
    case MB_ICONHAND: icon = QMessageBox::Critical; break;
    case MB_ICONEXCLAMATION: icon = QMessageBox::Warning; break;
    case MB_ICONINFORMATION: icon = QMessageBox::Information; break;
    default: break;
    }
    bool yesNo = (flags & 0x000F) == MB_YESNO;
    TopWidget* parent = TopOf(owner);
    QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text),
                    yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent);
    WideEnoughForCaption(box);
    BoxRun run{&box};
    QObject::connect(&box, &QMessageBox::finished, [&run](int) { run.done = true; });
    box.open();
    RunModalLoop([](void* context) { return static_cast<BoxRun*>(context)->done; }, &run);
    QAbstractButton* clicked = box.clickedButton();
    if (yesNo) return clicked == box.button(QMessageBox::Yes) ? IDYES : IDNO;
    return IDOK;
}

void BeepOnce(uint16_t)
{
    QApplication::beep();
}

QFont MakeFont(const FontSpec& look)
{
    QFont font(look.face.empty() || look.face == "Helv" ? QStringLiteral("DejaVu Sans") : QString::fromStdString(look.face));
    font.setPixelSize(look.height == 0 ? 13 : (look.height < 0 ? -look.height : look.height));
    font.setWeight(look.weight >= 700 ? QFont::Bold : QFont::Normal);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

struct MadeFont {
    QFont font;
    QFontMetrics metrics;
};

// Each look's font and metrics are made once: the status bar draws its text
// for every picture of a show.
const MadeFont& FontOf(const FontSpec& look)
{
    // Never destroyed, like the toolkit's state: fonts outlive no application.
    static auto* made = new std::map<std::tuple<int32_t, uint16_t, std::string>, MadeFont>;
    auto key = std::make_tuple(look.height, look.weight, look.face);
    auto it = made->find(key);
    if (it == made->end()) {
        QFont font = MakeFont(look);
        it = made->emplace(key, MadeFont{font, QFontMetrics(font)}).first;
    }
    return it->second;
}

// What is known of a text once it was measured or drawn: the status bar
// measures and draws the same few texts for every picture of a show (the
// size, the mode, the name again after a load), and laying a text out costs
// far more than setting its pixels. The pixels are kept from a text's second
// draw on (a name is often drawn once), and only for a text whose pixels are
// all fully inked or untouched, so drawing it again sets exactly what the
// toolkit would.
struct InkedText {
    QImage ink;      // alpha 255 where the text inks, 0 elsewhere
    QPoint offset;   // of the image's top-left corner from the text's
};

struct KnownText {
    std::optional<int32_t> width;   // once measured
    bool drawnBefore = false;
    std::optional<InkedText> ink;
};

using TextKey = std::tuple<int32_t, uint16_t, std::string, std::string>;

// Enough for a show's texts; a long run of new names starts it afresh.
constexpr size_t kKnownTexts = 64;

KnownText& Known(const FontSpec& look, const std::string& text)
{
    static auto* known = new std::map<TextKey, KnownText>;
    TextKey key{look.height, look.weight, look.face, text};
    auto found = known->find(key);
    if (found != known->end()) return found->second;
    if (known->size() >= kKnownTexts) known->clear();
    return known->emplace(key, KnownText{}).first->second;
}

// The text drawn alone on a clear image; nothing when it is not all
// fully inked or untouched.
std::optional<InkedText> InkOf(const MadeFont& made, const QString& words)
{
    const QFontMetrics& metrics = made.metrics;
    constexpr int kMargin = 2;
    QRect extent = QRect(0, 0, metrics.horizontalAdvance(words), metrics.height())
                       .united(metrics.boundingRect(words).translated(0, metrics.ascent()))
                       .adjusted(-kMargin, -kMargin, kMargin, kMargin);
    InkedText inked{QImage(extent.size(), QImage::Format_ARGB32_Premultiplied), extent.topLeft()};
    inked.ink.fill(Qt::transparent);
    QPainter painter(&inked.ink);
    painter.setFont(made.font);
    painter.setPen(Qt::white);
    painter.drawText(QPoint(-extent.left(), metrics.ascent() - extent.top()), words);
    painter.end();
    for (int row = 0; row < inked.ink.height(); ++row) {
        const QRgb* line = reinterpret_cast<const QRgb*>(inked.ink.constScanLine(row));
        for (int column = 0; column < inked.ink.width(); ++column)
            if (qAlpha(line[column]) != 0 && qAlpha(line[column]) != 255) return std::nullopt;
    }
    return inked;
}

void DrawInk(Surface& surface, const std::vector<Rect>& clip, int32_t x, int32_t y, const InkedText& inked,
             Colour colour)
{
    const uint32_t pixel = 0xFF000000u | (uint32_t{ColourRed(colour)} << 16) | (uint32_t{ColourGreen(colour)} << 8) |
                           ColourBlue(colour);
    QRect area(QPoint(x, y) + inked.offset, inked.ink.size());
    area &= QRect(0, 0, surface.width, surface.height);
    for (const Rect& r : clip) {
        QRect piece = area & QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
        for (int row = piece.top(); row <= piece.bottom(); ++row) {
            const QRgb* ink = reinterpret_cast<const QRgb*>(inked.ink.constScanLine(row - y - inked.offset.y()));
            uint32_t* line = surface.pixels.data() + static_cast<size_t>(row) * surface.width;
            for (int column = piece.left(); column <= piece.right(); ++column)
                if (qAlpha(ink[column - x - inked.offset.x()]) != 0) line[column] = pixel;
        }
    }
}

void DrawText(Surface& surface, const std::vector<Rect>& clip, int32_t x, int32_t y, const FontSpec& look,
              Colour colour, const std::string& text)
{
    if (surface.width <= 0 || surface.height <= 0) return;
    KnownText& known = Known(look, text);
    if (known.ink && !DenseScreen()) {
        DrawInk(surface, clip, x, y, *known.ink, colour);
        return;
    }
    QImage image = WritableImageOf(surface);
    QPainter painter(&image);
    QRegion region;
    for (const Rect& r : clip) region += QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    painter.setClipRegion(region);
    const MadeFont& made = FontOf(look);
    const QFont& font = made.font;
    const QFontMetrics& metrics = made.metrics;
    QString words = QString::fromStdString(text);
    QPoint baseline(x, y + metrics.ascent());
    QColor pen(ColourRed(colour), ColourGreen(colour), ColourBlue(colour));
    SharpText sharp{};
    if (DenseScreen()) {
        QRect extent = QRect(x, y, metrics.horizontalAdvance(words), metrics.height())
                           .united(metrics.boundingRect(words).translated(baseline));
        sharp.area = extent & region.boundingRect() & QRect(0, 0, surface.width, surface.height);
        sharp.under = image.copy(sharp.area);
    }
    painter.setFont(font);
    painter.setPen(pen);
    painter.drawText(baseline, words);
    if (known.drawnBefore && !DenseScreen()) known.ink = InkOf(made, words);
    known.drawnBefore = true;
    if (!DenseScreen() || sharp.area.isEmpty()) return;
    painter.end();
    sharp.drawn = image.copy(sharp.area);
    sharp.clip = region;
    sharp.font = font;
    sharp.colour = pen;
    sharp.baseline = baseline;
    sharp.text = words;
    // Texts this one covers, or that something else has covered, are gone.
    std::vector<SharpText>& texts = sharpTexts[&surface];
    texts.erase(std::remove_if(texts.begin(), texts.end(), [&](const SharpText& t) {
                    return t.area.intersects(sharp.area) || !Intact(surface, t);
                }),
                texts.end());
    texts.push_back(std::move(sharp));
}

// The widths as the old platform measured them: the average is that of the
// alphabet's 52 letters (what dialog units are made of), the widest is the
// widest printable character of the old 8-bit fonts. The font file's own
// figures are far off for a font of many scripts: its average too narrow for
// the words, its widest glyph three times a letter.
TextMetrics MetricsOf(const FontSpec& look)
{
    const QFontMetrics& m = FontOf(look).metrics;
    int letters = m.horizontalAdvance(QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    int widest = 0;
    for (char c = ' '; c <= '~'; ++c) widest = std::max(widest, m.horizontalAdvance(QChar(c)));
    return TextMetrics{m.height(), m.ascent(), (letters / 26 + 1) / 2, widest};
}

int32_t WidthOf(const FontSpec& look, const std::string& text)
{
    KnownText& known = Known(look, text);
    if (!known.width) known.width = FontOf(look).metrics.horizontalAdvance(QString::fromStdString(text));
    return *known.width;
}

const HostOps kQtHost = {
    WaitForEvents, PollEvents, WindowCreated, WindowDestroyed, WindowChanged, Present, Flush, MenuChanged,
    SetCursor, DrawText, MetricsOf, WidthOf,
    MessageBoxShow, BeepOnce, ShowQtDialog, SyncQtDialog, MeasureQtFileDialog, ShowQtFileDialog, OpenManualInBrowser,
};

} // namespace

namespace {

// The platform Qt will start on: QT_QPA_PLATFORM's name (before any
// ':options'), else X when DISPLAY is set and Wayland is not.
std::string ChosenPlatform()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform) {
        std::string name = platform;
        return name.substr(0, name.find(':'));
    }
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return wayland && *wayland ? "wayland" : "xcb";
}

} // namespace

std::string DisplayProblem()
{
    if (ChosenPlatform() != "xcb") return {};
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return "no display to show the window on (DISPLAY is not set)";
    // Qt would abort on a display it cannot open: ask the server first. A
    // local X server may drop a connection opened just as another client's
    // closes (about one in ten when clients come and go quickly), so a
    // dropped connection to one is tried again before it counts; a remote
    // one that does not answer has already cost minutes.
    QtState& q = State();
    if (q.displayProbe != nullptr) xcb_disconnect(q.displayProbe);
    bool local = display[0] == ':' || std::string(display).rfind("unix:", 0) == 0;
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        q.displayProbe = xcb_connect(display, nullptr);
        int error = xcb_connection_has_error(q.displayProbe);
        if (error == 0) return {};
        xcb_disconnect(q.displayProbe);
        if (!local || error != XCB_CONN_ERROR) break;
    }
    q.displayProbe = nullptr;
    return std::string("cannot open the display ") + display;
}

void StartQtHost()
{
    QtState& q = State();
    if (!q.app) {
        q.app = std::make_unique<QApplication>(q.argc, q.argv);
        QApplication::setWindowIcon(ApplicationIcon());
        QGuiApplication::setDesktopFileName(QStringLiteral("velmorin"));
        q.wake = std::make_unique<QTimer>();
        q.wake->setSingleShot(true);
        if (int fd = RaiseRequests(); fd >= 0) {
            q.raiseRequests = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
            QObject::connect(q.raiseRequests.get(), &QSocketNotifier::activated, [] {
                if (!TakeRaiseRequest()) return;
                for (auto& [id, top] : State().tops) RaiseWindow(id);
            });
        }
        QObject::connect(q.app.get(), &QGuiApplication::focusWindowChanged, [](QWindow*) { focusMovedSinceWholeDraw = true; });
        QObject::connect(q.app.get(), &QGuiApplication::applicationStateChanged, [](Qt::ApplicationState state) {
            NoteAppActivated(state == Qt::ApplicationActive);
        });
    }
    if (q.displayProbe != nullptr) xcb_disconnect(q.displayProbe);
    q.displayProbe = nullptr;
    if (QScreen* screen = QGuiApplication::primaryScreen())
        SetScreenSize(screen->geometry().width(), screen->geometry().height());
    InstallHost(kQtHost);
    ToolkitVersion = QStringLiteral("Qt %1.%2").arg(QT_VERSION_MAJOR).arg(QT_VERSION_MINOR).toStdString();
}

void WatchEndSignals()
{
    QtState& q = State();
    int fd = CatchEndSignals();
    if (fd < 0 || q.endSignals) return;
    q.endSignals = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(q.endSignals.get(), &QSocketNotifier::activated, [] { TakeEndRequest(); });
}
