// A dialog's state (platform/window/dialog.h) shown with real widgets. The state is
// the truth: every key and click on the widgets goes into it as the user's
// input, through the dialog's keyboard rules and the controls' procedures,
// and Sync shows what came of it.
#include "platform/qt/dialog_qt.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

#include "platform/window/dialog.h"
#include "platform/window/message_box.h"

namespace {

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// The owner-drawn button: shows what the dialog procedure drew.
class DrawnButton : public QWidget {
public:
    // Keeps a reference into the dialog state's controls, so that state must outlive the widget
    // and its controls must not be moved meanwhile.
    explicit DrawnButton(const ControlState& control, QWidget* parent) : QWidget(parent), control_(control) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Surface& s = control_.surface;
        // A surface not yet drawn, of zero size, leaves the button unpainted.
        if (s.width <= 0 || s.height <= 0) return;
        QPainter painter(this);
        // The image wraps the surface's pixels without copying them, four bytes each: a surface 40
        // pixels wide has rows of 160 bytes.
        painter.drawImage(0, 0, QImage(reinterpret_cast<const uchar*>(s.pixels.data()), s.width, s.height,
                                       s.width * 4, QImage::Format_RGB32));
    }

private:
    const ControlState& control_;
};

class Box : public QDialog {
public:
    // Only the handle is kept; closeEvent looks the state up anew, as by then it may have ended or
    // gone.
    Box(DialogState& state, QWidget* owner) : QDialog(owner), handle_(state.handle)
    {
        setWindowTitle(Text(state.caption));
        setFixedSize(state.clientWidth, state.clientHeight);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(11);
        setFont(font);
        // Group boxes first, so they lie under the controls they hold.
        for (const ControlState& c : state.controls)
            if (c.source.kind == ControlKind::kGroupBox) Make(c);
        for (const ControlState& c : state.controls)
            if (c.source.kind != ControlKind::kGroupBox) Make(c);
        // Key presses on the dialog itself go through eventFilter to Key; Make adds the same
        // filter to each control.
        installEventFilter(this);
    }

    void Sync(DialogState& state)
    {
        move(state.rect.left, state.rect.top);
        for (const ControlState& c : state.controls) {
            QWidget* w = widgets_[c.handle];
            if (w == nullptr) continue;
            w->setEnabled(c.enabled);
            if (auto* box = qobject_cast<QCheckBox*>(w)) box->setChecked(c.checked);
            if (auto* label = qobject_cast<QLabel*>(w); label != nullptr && c.source.kind == ControlKind::kStatic)
                label->setText(Text(c.text));
            if (auto* edit = qobject_cast<QLineEdit*>(w)) {
                if (edit->text() != Text(c.text)) edit->setText(Text(c.text));
                // The selection is given as a start and a length: start 2 and end 5 select three
                // characters.
                edit->setSelection(c.selectionStart, c.selectionEnd - c.selectionStart);
                if (c.selectionStart == c.selectionEnd) edit->setCursorPosition(c.selectionEnd);
            }
            if (c.source.kind == ControlKind::kOwnerDrawButton) w->update();
        }
        // A focus handle with no widget finds a null entry, and the focus stays where it is.
        if (QWidget* focus = widgets_[state.focus]) focus->setFocus(Qt::OtherFocusReason);
        if (state.ended) hide();
    }

protected:
    // Key presses sent to the dialog or to a control Make built are taken here and never reach the
    // widget, so fields change only through the state's procedures; other events pass through.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress) return false;
        Key(static_cast<QKeyEvent*>(event));
        return true;
    }
    // A close from the title bar is refused while the dialog runs and handed to the state as the
    // user's close; once the dialog has ended or gone, the close goes ahead.
    void closeEvent(QCloseEvent* e) override
    {
        DialogState* state = FindDialog(handle_);
        if (state != nullptr && !state->ended) {
            e->ignore();
            UserClosesDialog(handle_);
        }
    }

private:
    void Key(QKeyEvent* e)
    {
        bool shift = e->modifiers() & Qt::ShiftModifier;
        // A paste is sent as Latin-1 text, the same way typed keys are.
        if (e->matches(QKeySequence::Paste)) {
            UserTypes(handle_, QApplication::clipboard()->text().toLatin1().toStdString());
            return;
        }
        switch (e->key()) {
        // Backtab is Shift+Tab, so it is sent as Tab with shift set.
        case Qt::Key_Tab: UserPressesKey(handle_, VK_TAB, false); return;
        case Qt::Key_Backtab: UserPressesKey(handle_, VK_TAB, true); return;
        case Qt::Key_Return: case Qt::Key_Enter: UserPressesKey(handle_, VK_RETURN); return;
        case Qt::Key_Escape: UserPressesKey(handle_, VK_ESCAPE); return;
        case Qt::Key_Space: UserPressesKey(handle_, VK_SPACE); return;
        case Qt::Key_Left: UserPressesKey(handle_, VK_LEFT, shift); return;
        case Qt::Key_Right: UserPressesKey(handle_, VK_RIGHT, shift); return;
        case Qt::Key_Home: UserPressesKey(handle_, VK_HOME, shift); return;
        case Qt::Key_End: UserPressesKey(handle_, VK_END, shift); return;
        case Qt::Key_Delete: UserPressesKey(handle_, VK_DELETE, shift); return;
        // Backspace goes to the state as a typed character, not as a key.
        case Qt::Key_Backspace: UserTypes(handle_, "\b"); return;
        default: break;
        }
        // Other chords with Ctrl or Alt type nothing, so a control character never reaches a
        // field.
        if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return;
        QByteArray typed = e->text().toLatin1();
        if (!typed.isEmpty()) UserTypes(handle_, typed.toStdString());
    }

    void Make(const ControlState& c)
    {
        QWidget* w = nullptr;
        // The handle and id are copied for the lambdas, which then hold no pointer to this box.
        WindowId dialog = handle_;
        uint16_t id = c.source.id;
        switch (c.source.kind) {
        case ControlKind::kStatic: {
            auto* label = new QLabel(Text(c.text), this);
            if (c.source.style & SS_CENTER) label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            w = label;
            break;
        }
        case ControlKind::kGroupBox: w = new QGroupBox(Text(c.text), this); break;
        case ControlKind::kCheckBox: {
            auto* box = new QCheckBox(Text(c.text), this);
            QObject::connect(box, &QCheckBox::clicked, [dialog, id] { UserClicks(dialog, id); });
            w = box;
            break;
        }
        case ControlKind::kPushButton:
        case ControlKind::kDefaultButton: {
            auto* button = new QPushButton(Text(c.text), this);
            // A focused button never takes the default look; only the template's default button
            // has it.
            button->setAutoDefault(false);
            button->setDefault(c.source.kind == ControlKind::kDefaultButton);
            QObject::connect(button, &QPushButton::clicked, [dialog, id] { UserClicks(dialog, id); });
            w = button;
            break;
        }
        case ControlKind::kEdit: {
            auto* edit = new QLineEdit(this);
            edit->setContextMenuPolicy(Qt::NoContextMenu);
            edit->setDragEnabled(false);
            edit->setAcceptDrops(false);
            // Composed characters would reach the field past its procedure.
            edit->setAttribute(Qt::WA_InputMethodEnabled, false);
            edit->setFrame(c.source.style & WS_BORDER);
            edit->setObjectName(QString::number(id));
            w = edit;
            break;
        }
        case ControlKind::kOwnerDrawButton: w = new DrawnButton(c, this); break;
        case ControlKind::kIcon: {
            auto* icon = new QLabel(this);
            icon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
            w = icon;
            break;
        }
        case ControlKind::kSpin: w = MakeSpin(id); break;
        }
        // Example: a check box from left 10 to right 60 is 50 wide; with a size hint of 72 it gets
        // 72, while its height still comes from the rectangle.
        int width = c.rect.right - c.rect.left;
        // This toolkit's check mark is wider than the old one: labels keep
        // their whole text rather than clip it.
        if (c.source.kind == ControlKind::kCheckBox)
            width = std::max(width, w->sizeHint().width());
        w->setGeometry(c.rect.left, c.rect.top, width, c.rect.bottom - c.rect.top);
        bool focusable = (c.source.style & WS_TABSTOP) != 0;
        // Tab never moves the toolkit's focus, since Key takes it, so a tab stop only takes a
        // click; otherwise the focus comes from the state in Sync.
        w->setFocusPolicy(focusable ? Qt::ClickFocus : Qt::NoFocus);
        w->installEventFilter(this);
        // The watch is parented to the field, so it is deleted with the field.
        if (c.source.kind == ControlKind::kEdit) w->installEventFilter(new FocusWatch(dialog, id, w));
        // Widgets are keyed by control handle, the key that Sync and the state's focus use.
        widgets_[c.handle] = w;
    }

    // A click into the field gives it the focus in the dialog's state too.
    class FocusWatch : public QObject {
    public:
        FocusWatch(WindowId dialog, uint16_t id, QObject* parent) : QObject(parent), dialog_(dialog), id_(id) {}
        // A press reports the click and still lets the field handle it; every other event passes
        // untouched.
        bool eventFilter(QObject*, QEvent* e) override
        {
            bool press = e->type() == QEvent::MouseButtonPress, release = e->type() == QEvent::MouseButtonRelease;
            if (!press && !release) return false;
            // The middle button pastes the selection: through the field's procedure, as typing.
            if (static_cast<QMouseEvent*>(e)->button() == Qt::MiddleButton) {
                // Both press and release of the middle button are swallowed, so the field's own
                // paste never runs; on release the field gets the click, then the X selection as
                // typed text.
                if (release) {
                    UserClicks(dialog_, id_);
                    UserTypes(dialog_, QApplication::clipboard()->text(QClipboard::Selection).toLatin1().toStdString());
                }
                return true;
            }
            if (press) UserClicks(dialog_, id_);
            return false;
        }

    private:
        WindowId dialog_;
        uint16_t id_;
    };

    // The spin control: an up and a down arrow, no text of its own.
    QWidget* MakeSpin(uint16_t id)
    {
        auto* spin = new QWidget(this);
        auto* column = new QVBoxLayout(spin);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        WindowId dialog = handle_;
        // +1 makes the up arrow and -1 the down arrow, each sending its own step.
        for (int step : {+1, -1}) {
            auto* arrow = new QToolButton(spin);
            arrow->setArrowType(step > 0 ? Qt::UpArrow : Qt::DownArrow);
            // The arrows never take the focus, so it stays with the state's control.
            arrow->setFocusPolicy(Qt::NoFocus);
            // Held down, an arrow repeats its click, one step each time.
            arrow->setAutoRepeat(true);
            arrow->setAccessibleName(step > 0 ? QStringLiteral("up") : QStringLiteral("down"));
            QObject::connect(arrow, &QToolButton::clicked, [dialog, id, step] { UserSpins(dialog, id, step); });
            column->addWidget(arrow);
        }
        return spin;
    }

    WindowId handle_;
    std::map<WindowId, QWidget*> widgets_;
};

// Dialogs now shown, by handle; each entry points at ShowQtDialog's box on the stack and lives
// only while that call runs.
std::map<WindowId, Box*> shown;

} // namespace

void ShowQtDialog(DialogState& state)
{
    // The window that was active owns the dialog and gets the keyboard back after it.
    QWidget* owner = QApplication::activeWindow();
    Box box(state, owner);
    WindowId handle = state.handle;
    // The box is registered first, so syncs asked for during the run reach it.
    shown[handle] = &box;
    box.setWindowModality(Qt::ApplicationModal);
    // The box is synced before show so it appears as the state has it, and again once it is shown.
    box.Sync(state);
    box.show();
    box.Sync(state);
    // The loop runs until the state is gone or ended; the captureless lambda gets the handle
    // through the context pointer.
    RunModalLoop([](void* context) {
        DialogState* d = FindDialog(*static_cast<WindowId*>(context));
        return d == nullptr || d->ended;
    }, &handle);
    // The box is unregistered before it is destroyed, so no later sync reaches a dead pointer.
    shown.erase(handle);
    box.hide();
    if (owner != nullptr) owner->activateWindow();
}

void SyncQtDialog(DialogState& state)
{
    auto it = shown.find(state.handle);
    if (it != shown.end()) it->second->Sync(state);
}
