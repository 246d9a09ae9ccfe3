#include "platform/qt/file_dialog_qt.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QTimer>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

#include <algorithm>
#include <map>

#include "platform/window/file_dialog.h"
#include "platform/window/host.h"
#include "platform/window/message_box.h"

namespace {

// The chooser's grid has the type list in row 3.
constexpr int kAddedRow = 4;

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// The type at this index of the list, its files alone listed: a type the
// hook selects (Save As, after a sub-format) lists its own files too. The
// chooser would also put the type's pattern, in capitals, on the typed name;
// the name is the hook's to rewrite, so it stays as it was.
void ShowType(QFileDialog& box, int32_t index)
{
    if (index < 0 || index >= box.nameFilters().size()) return;
    auto* name = box.findChild<QLineEdit*>("fileNameEdit");
    QString typed = name != nullptr ? name->text() : QString();
    box.selectNameFilter(box.nameFilters().value(index));
    if (name != nullptr && name->text() != typed) name->setText(typed);
}

// The toolkit's chooser and the controls the program addresses in it. The
// dialog's state (platform/window/file_dialog.h) is the truth: the hook changes the
// state, Sync shows it, and what the user does goes back into the state.
struct Chooser {
    FileDialogState& state;
    QFileDialog box;
    QComboBox* types = nullptr;
    QLineEdit* name = nullptr;
    std::map<uint16_t, QWidget*> added;   // controls the hook made
    QLabel* lastLabel = nullptr;
    QString folder;                       // the folder the chooser lists
    bool done = false;
    bool accepted = false;

    explicit Chooser(FileDialogState& dialog) : state(dialog) {}

    bool IsStandard(uint16_t id) const
    {
        return id == kDialogOk || id == kDialogCancel || id == kHelpButton || id == kFileNameField ||
               id == kDirectoryList || id == kFileTypeLabel || id == kFileTypeList;
    }

    void AddControl(const DialogItem& item)
    {
        QWidget* widget;
        if (item.kind == DialogItemKind::kList) {
            auto* list = new QComboBox(&box);
            uint16_t id = item.id;
            QObject::connect(list, &QComboBox::activated, &box, [this, id](int index) {
                UserChoosesListItem(state.id, id, index);
                Sync();
            });
            // A label just before a list names it, with its mnemonic.
            if (lastLabel != nullptr) lastLabel->setBuddy(list);
            widget = list;
        } else {
            lastLabel = new QLabel(Text(item.text), &box);
            widget = lastLabel;
        }
        // A row of its own under the type list: labels in the label column.
        if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
            grid->addWidget(widget, kAddedRow, item.kind == DialogItemKind::kList ? 1 : 0);
        }
        added[item.id] = widget;
    }

    // A folder typed into the name field and entered (Return) would stay
    // there, to come back with the next type's extension: the field is
    // emptied instead. A name kept while the user clicks through folders stays.
    void EnterFolder(const QString& path)
    {
        if (name != nullptr && !name->text().isEmpty() &&
            QDir(QFileInfo(QDir(folder), name->text()).absoluteFilePath()) == QDir(path))
            name->clear();
        folder = path;
    }

    void ShowList(QComboBox* list, const DialogItem& item)
    {
        QSignalBlocker quiet(list);
        if (list->count() != static_cast<int>(item.listItems.size())) {
            list->clear();
            for (const std::string& text : item.listItems) list->addItem(Text(text));
        }
        list->setCurrentIndex(item.selection);
    }

    void Sync()
    {
        for (const DialogItem& item : state.items) {
            if (item.id == kFileTypeList && types != nullptr) {
                QSignalBlocker quiet(types);
                ShowType(box, item.selection);
            } else if (item.id == kFileNameField && name != nullptr) {
                if (name->text() != Text(item.text)) name->setText(Text(item.text));
            } else if (!IsStandard(item.id)) {
                if (added.find(item.id) == added.end()) AddControl(item);
                if (auto* list = qobject_cast<QComboBox*>(added[item.id])) ShowList(list, item);
            }
        }
    }
};

// The chooser in a directory with the type list, one type selected: it lists
// the files of that type only (whatever the case of their extensions), and
// offers no type beyond the list. Each type shows its description; the
// chooser matches the patterns put after it, which it is told to hide.
void ShowDirectoryByType(QFileDialog& box, const QString& directory, const std::vector<std::string>& types,
                         const std::vector<std::string>& patterns, int32_t selection)
{
    box.setOption(QFileDialog::DontUseNativeDialog);
    box.setOption(QFileDialog::HideNameFilterDetails);
    QDir::Filters filter = box.filter();
    filter.setFlag(QDir::CaseSensitive, false);
    box.setFilter(filter);
    // A relative folder is the current directory's: the chooser would keep
    // it relative and hand back paths relative to it.
    box.setDirectory(QDir(directory).absolutePath());
    QStringList filters;
    for (size_t i = 0; i < types.size(); ++i) {
        QString pattern = i < patterns.size() ? Text(patterns[i]).replace(';', ' ') : QString();
        filters << Text(types[i]) + " (" + pattern + ")";
    }
    box.setNameFilters(filters);
    ShowType(box, selection);
    // The chooser would list the other files too, grayed.
    if (auto* model = box.findChild<QFileSystemModel*>()) model->setNameFilterDisables(false);
}

} // namespace

bool ShowQtFileDialog(FileDialogState& dialog)
{
    const OpenFileRecord& record = *dialog.record;
    Chooser chooser(dialog);
    QFileDialog& box = chooser.box;
    box.setWindowTitle(record.title != nullptr ? record.title : "");
    box.setAcceptMode(dialog.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    box.setFileMode(dialog.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    box.setOption(QFileDialog::DontConfirmOverwrite, !(record.flags & OFN_OVERWRITEPROMPT));
    bool hasDirectory = record.initialDir != nullptr && record.initialDir[0] != '\0';
    const DialogItem* types = FindDialogItem(dialog, kFileTypeList);
    ShowDirectoryByType(box, hasDirectory ? QString(record.initialDir) : QDir::currentPath(),
                        types != nullptr ? types->listItems : std::vector<std::string>{}, dialog.typePatterns,
                        types != nullptr ? types->selection : -1);
    chooser.types = box.findChild<QComboBox*>("fileTypeCombo");
    chooser.name = box.findChild<QLineEdit*>("fileNameEdit");
    chooser.folder = box.directory().absolutePath();
    if (auto* model = box.findChild<QFileSystemModel*>()) {
        QObject::connect(model, &QFileSystemModel::rootPathChanged, &box,
                         [&chooser](const QString& path) { chooser.EnterFolder(path); });
    }
    if (chooser.types != nullptr) {
        QObject::connect(chooser.types, &QComboBox::activated, &box, [&chooser](int index) {
            UserChoosesListItem(chooser.state.id, kFileTypeList, index);
            chooser.Sync();
        });
    }
    if (chooser.name != nullptr) {
        // Every change, the chooser's own too (it empties the field on entering a folder).
        QObject::connect(chooser.name, &QLineEdit::textChanged, &box, [&chooser](const QString& text) {
            SetDialogItemText(chooser.state.id, kFileNameField, text.toStdString());
        });
    }
    auto* buttons = box.findChild<QDialogButtonBox*>("buttonBox");
    if (buttons != nullptr && (record.flags & OFN_SHOWHELP)) {
        QPushButton* help = buttons->addButton(QDialogButtonBox::Help);
        help->setShortcut(QKeySequence::HelpContents);   // F1, as in the program's window
        DialogId id = dialog.id;
        QObject::connect(help, &QPushButton::clicked, &box, [id] { UserPressesHelp(id); });
    }
    QObject::connect(&box, &QDialog::finished, &box, [&chooser](int result) {
        chooser.done = true;
        chooser.accepted = result == QDialog::Accepted;
    });
    chooser.Sync();
    box.resize(QSize(dialog.rect.right - dialog.rect.left, dialog.rect.bottom - dialog.rect.top)
                   .expandedTo(box.sizeHint()));
    box.move(dialog.rect.left, dialog.rect.top);
    box.open();
    RunModalLoop([](void* context) { return static_cast<Chooser*>(context)->done; }, &chooser);
    if (!chooser.accepted) return false;
    QStringList chosen = box.selectedFiles();
    if (!chosen.isEmpty())
        SetDialogItemText(dialog.id, kFileNameField, QFileInfo(chosen.first()).absoluteFilePath().toStdString());
    return UserPressesOk(dialog.id);
}

// The chooser as ShowQtFileDialog builds it, with a row for the hook's
// added controls in Save As.
Rect MeasureQtFileDialog(bool save)
{
    QFileDialog box;
    box.setOption(QFileDialog::DontUseNativeDialog);
    box.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (auto* buttons = box.findChild<QDialogButtonBox*>("buttonBox")) buttons->addButton(QDialogButtonBox::Help);
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()); grid != nullptr && save) {
        grid->addWidget(new QLabel(QStringLiteral("&SubFormat:"), &box), kAddedRow, 0);
        grid->addWidget(new QComboBox(&box), kAddedRow, 1);
    }
    QSize size = box.sizeHint();
    return Rect{0, 0, size.width(), size.height()};
}

std::vector<std::string> ChooserListing(const std::string& directory, const std::vector<std::string>& types,
                                        const std::vector<std::string>& patterns, int32_t selection)
{
    QFileDialog box;
    auto* model = box.findChild<QFileSystemModel*>();
    if (model == nullptr) return {};
    // The model reads directories on a thread of its own, the dialog's
    // starting one too: wait for this one, connected before it is asked for.
    QEventLoop wait;
    QObject::connect(model, &QFileSystemModel::directoryLoaded, &wait, [&](const QString& loaded) {
        if (QDir(loaded) == QDir(Text(directory))) wait.quit();
    });
    QTimer::singleShot(5000, &wait, &QEventLoop::quit);
    ShowDirectoryByType(box, Text(directory), types, patterns, 0);
    ShowType(box, selection);
    QModelIndex root = model->index(Text(directory));
    wait.exec();
    std::vector<std::string> names;
    for (int row = 0; row < model->rowCount(root); ++row) {
        QModelIndex item = model->index(row, 0, root);
        if (!model->isDir(item)) names.push_back(model->fileName(item).toStdString());
    }
    std::sort(names.begin(), names.end());
    return names;
}
