#include "client/controls/qt_ui_service.h"

#include "client/controls/controls_common.h"
#include "client/controls/input_rules.h"
#include "client/controls/quoted_text.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QLocale>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStringList>
#include <QTreeView>

#include <algorithm>

namespace ui = orvex::ui;

namespace {

QString fromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QMessageBox::Icon iconOf(unsigned flags) {
    switch (flags & ui::MB_ICONMASK) {
        case ui::MB_ICONERROR: return QMessageBox::Critical;
        case ui::MB_ICONQUESTION: return QMessageBox::Question;
        case ui::MB_ICONWARNING: return QMessageBox::Warning;
        case ui::MB_ICONINFORMATION: return QMessageBox::Information;
        default: return QMessageBox::NoIcon;
    }
}

struct ButtonText {
    int result;
    const char* text;
    QMessageBox::ButtonRole role;
};

// The most characters a box shows of a message; a longer one is cut with the quote's cut mark.
constexpr int kMessageChars = 2000;

// A message as a box shows it: bounded, and without any character that could make part of it
// invisible or turn the direction of the words after it. The program's own texts hold none of
// them; only the isolates of a quote (U+2068 … U+2069 within one line) stay, as they change
// nothing outside the quote.
QString shownMessage(const QString& message) {
    QString text = orvex::client::boundedText(message, kMessageChars);
    const QChar replacement(QChar::ReplacementCharacter);
    qsizetype openIsolate = -1;  // the first-strong isolate waiting for its end on this line
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\n' || c == u'\r') {
            if (openIsolate >= 0) text[openIsolate] = replacement;
            openIsolate = -1;
            continue;
        }
        if (c == 0x2068) {
            if (openIsolate >= 0) text[openIsolate] = replacement;
            openIsolate = i;
            continue;
        }
        if (c == 0x2069) {
            if (openIsolate < 0) text[i] = replacement;
            openIsolate = -1;
            continue;
        }
        const auto category = text[i].category();
        const bool surrogateHalf = text[i].isHighSurrogate() ? !(i + 1 < text.size() && text[i + 1].isLowSurrogate())
                                   : text[i].isLowSurrogate() ? !(i > 0 && text[i - 1].isHighSurrogate())
                                                              : false;
        if ((category == QChar::Other_Control && c != u'\t') || category == QChar::Other_Format ||
            category == QChar::Separator_Line || category == QChar::Separator_Paragraph || surrogateHalf)
            text[i] = replacement;
    }
    if (openIsolate >= 0) text[openIsolate] = replacement;
    return text;
}

// Runs a message box with the buttons in the given order; the first is the default, Escape
// answers with cancelResult. Returns the pressed button's result.
int runBox(const QString& caption, const QString& text, QMessageBox::Icon icon, const std::vector<ButtonText>& buttons,
           int cancelResult) {
    QMessageBox box(icon, shownMessage(caption), QString(), QMessageBox::NoButton, QApplication::activeWindow());
    // A message is text: markup that a quoted value carries is shown as written, never rendered.
    box.setTextFormat(Qt::PlainText);
    box.setText(shownMessage(text));
    std::vector<std::pair<QAbstractButton*, int>> results;
    for (const auto& button : buttons) {
        QPushButton* added = box.addButton(QString::fromUtf8(button.text), button.role);
        results.emplace_back(added, button.result);
        if (results.size() == 1) box.setDefaultButton(added);
    }
    box.exec();
    for (const auto& [button, result] : results)
        if (box.clickedButton() == button) return result;
    return cancelResult;
}

}  // namespace

int QtUiService::messageBox(const std::string& caption, const std::string& text, unsigned flags) {
    using R = QMessageBox::ButtonRole;
    std::vector<ButtonText> buttons;
    int cancel = ui::IDCANCEL;
    switch (flags & ui::MB_BUTTONMASK) {
        case ui::MB_OKCANCEL: buttons = {{ui::IDOK, "确定", R::AcceptRole}, {ui::IDCANCEL, "取消", R::RejectRole}}; break;
        case ui::MB_ABORTRETRYIGNORE:
            buttons = {{ui::IDABORT, "中止(&A)", R::RejectRole}, {ui::IDRETRY, "重试(&R)", R::AcceptRole},
                       {ui::IDIGNORE, "忽略(&I)", R::AcceptRole}};
            cancel = ui::IDABORT;
            break;
        case ui::MB_YESNOCANCEL:
            buttons = {{ui::IDYES, "是(&Y)", R::YesRole}, {ui::IDNO, "否(&N)", R::NoRole}, {ui::IDCANCEL, "取消", R::RejectRole}};
            break;
        case ui::MB_YESNO:
            buttons = {{ui::IDYES, "是(&Y)", R::YesRole}, {ui::IDNO, "否(&N)", R::NoRole}};
            cancel = ui::IDNO;
            break;
        case ui::MB_RETRYCANCEL: buttons = {{ui::IDRETRY, "重试(&R)", R::AcceptRole}, {ui::IDCANCEL, "取消", R::RejectRole}}; break;
        default:
            buttons = {{ui::IDOK, "确定", R::AcceptRole}};
            cancel = ui::IDOK;
            break;
    }
    return runBox(fromUtf8(caption), fromUtf8(text), iconOf(flags), buttons, cancel);
}

int QtUiService::messageDialog(const std::string& text, ui::DialogKind kind, unsigned buttons) {
    using R = QMessageBox::ButtonRole;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (kind) {
        case ui::DialogKind::mtWarning: caption = QStringLiteral("警告"); icon = QMessageBox::Warning; break;
        case ui::DialogKind::mtError: caption = QStringLiteral("错误"); icon = QMessageBox::Critical; break;
        case ui::DialogKind::mtInformation: caption = QStringLiteral("信息"); icon = QMessageBox::Information; break;
        case ui::DialogKind::mtConfirmation: caption = QStringLiteral("确认"); icon = QMessageBox::Question; break;
        case ui::DialogKind::mtCustom: caption = orvex::client::ApplicationTitle(); break;
    }
    static const std::vector<std::pair<unsigned, ButtonText>> order = {
        {ui::mbYes, {ui::mrYes, "是(&Y)", R::YesRole}},         {ui::mbNo, {ui::mrNo, "否(&N)", R::NoRole}},
        {ui::mbOK, {ui::mrOk, "确定", R::AcceptRole}},           {ui::mbCancel, {ui::mrCancel, "取消", R::RejectRole}},
        {ui::mbAbort, {ui::mrAbort, "中止(&A)", R::RejectRole}}, {ui::mbRetry, {ui::mrRetry, "重试(&R)", R::AcceptRole}},
        {ui::mbIgnore, {ui::mrIgnore, "忽略(&I)", R::AcceptRole}}, {ui::mbAll, {ui::mrAll, "全部(&A)", R::AcceptRole}},
        {ui::mbNoToAll, {ui::mrNoToAll, "全否(&O)", R::NoRole}}, {ui::mbYesToAll, {ui::mrYesToAll, "全是(&A)", R::YesRole}},
        {ui::mbHelp, {ui::mrNone, "帮助(&H)", R::HelpRole}},
    };
    std::vector<ButtonText> shown;
    for (const auto& [flag, button] : order)
        if (buttons & flag) shown.push_back(button);
    // Escape gives Cancel when there is one, else the dialog closes with no result.
    return runBox(caption, fromUtf8(text), icon, shown, (buttons & ui::mbCancel) ? ui::mrCancel : ui::mrNone);
}

namespace {

// The input box: what it hands back keeps to the entries' one rule, whichever way its text came
// (typed, an input method, pasted, dropped, the X selection). The text is read where the operator
// answers OK: one that holds a character no entry holds is shown without it, with the paste hint,
// and the box stays open for the operator to see what is left.
class RuledInputDialog : public QInputDialog {
public:
    using QInputDialog::QInputDialog;
    void done(int result) override {
        if (result == QDialog::Accepted) {
            const QString kept = orvex::client::WithoutControlCharacters(textValue(), false);
            if (kept != textValue()) {
                setTextValue(kept);
                orvex::client::TellPasteLeftOut(QString());
                return;
            }
        }
        QInputDialog::done(result);
    }
};

}  // namespace

bool QtUiService::inputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    RuledInputDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(shownMessage(fromUtf8(caption)));
    dialog.setLabelText(shownMessage(fromUtf8(prompt)));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(orvex::client::WithoutControlCharacters(fromUtf8(value), false));
    if (dialog.exec() != QDialog::Accepted) return false;
    value = dialog.textValue().toStdString();
    return true;
}

QString QtFileFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // Qt reads the patterns from the last parentheses, separated by blanks, while a
        // description names them as its writer liked ("(*.xlsx;*.xls)", "(*.htm, *.html)"): the
        // patterns go in parentheses of their own, which the dialogs hide (kFileDialogOptions), so
        // the operator sees the description as written.
        filters << parts[i] + QStringLiteral(" (") + patterns.simplified() + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

namespace {

// The file dialogs show a filter's description only; its patterns are in QtFileFilter's parentheses.
constexpr QFileDialog::Options kFileDialogOptions = QFileDialog::HideNameFilterDetails;

QString startPath(const ui::FileDialogRequest& request) {
    const QString dir = fromUtf8(request.initialDir);
    const QString name = fromUtf8(request.fileName);
    if (dir.isEmpty()) return name;
    return name.isEmpty() ? dir : dir + QLatin1Char('/') + name;
}

}  // namespace

namespace {

// The file list's dates in Chinese, as the dialog's other texts are: Qt's file model writes them in
// the system's locale, which speaks English on a machine set up in English.
class ChineseDatesModel : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (files && role == Qt::DisplayRole && index.column() == kModifiedColumn)
            return QLocale(QLocale::Chinese, QLocale::China)
                .toString(files->lastModified(mapToSource(index)), QLocale::ShortFormat);
        return QIdentityProxyModel::data(index, role);
    }

private:
    static constexpr int kModifiedColumn = 3;
};

// Qt's own file dialog opens too narrow for its list: the type and date columns are cut. It opens
// wide enough for them, the name column taking what is left.
bool runFileDialog(QFileDialog& dialog) {
    dialog.setProxyModel(new ChineseDatesModel(&dialog));
    dialog.setViewMode(QFileDialog::Detail);
    dialog.resize(std::max(dialog.width(), 820), std::max(dialog.height(), 500));
    if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = list->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int column = 1; column < header->count(); ++column)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
}

}  // namespace

bool QtUiService::openFileDialog(const ui::FileDialogRequest& request, std::string& fileName) {
    QFileDialog dialog(QApplication::activeWindow(), fromUtf8(request.title), startPath(request),
                       QtFileFilter(fromUtf8(request.filter)));
    dialog.setOptions(kFileDialogOptions);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!runFileDialog(dialog)) return false;
    fileName = dialog.selectedFiles().front().toStdString();
    return true;
}

bool QtUiService::folderDialog(const ui::FileDialogRequest& request, std::string& folder) {
    QFileDialog dialog(QApplication::activeWindow(), fromUtf8(request.title), fromUtf8(request.initialDir));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (!runFileDialog(dialog)) return false;
    folder = dialog.selectedFiles().front().toStdString();
    return true;
}

bool QtUiService::saveFileDialog(const ui::FileDialogRequest& request, std::string& fileName) {
    QFileDialog dialog(QApplication::activeWindow(), fromUtf8(request.title), startPath(request),
                       QtFileFilter(fromUtf8(request.filter)));
    dialog.setOptions(kFileDialogOptions);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(fromUtf8(request.defaultExt));
    if (!runFileDialog(dialog)) return false;
    fileName = dialog.selectedFiles().front().toStdString();
    return true;
}

bool QtUiService::printDialog(ui::PrintRequest& request) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(fromUtf8(request.title));
    printer.setCopyCount(request.copies);
    printer.setCollateCopies(request.collate);
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setWindowTitle(fromUtf8(request.title));
    dialog.setMinMax(request.minPage, request.maxPage);
    if (dialog.exec() != QDialog::Accepted) return false;
    request.printerName = printer.printerName().toStdString();
    request.outputFile = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName().toStdString() : std::string();
    request.copies = printer.copyCount();
    request.collate = printer.collateCopies();
    const bool range = printer.printRange() == QPrinter::PageRange;
    request.fromPage = range ? printer.fromPage() : 0;
    request.toPage = range ? printer.toPage() : 0;
    return true;
}
