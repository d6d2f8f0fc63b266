/*
 * Installs Qt's Chinese translation from Qt's translations folder, plus a small translator that
 * answers the four file-icon texts listed below. Qt asks the most recently installed translator
 * first, so the supplement, installed before Qt's file, is reached only for texts that file leaves
 * untranslated.
 */
#include "client/controls/qt_translations.h"

#include <cstring>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace orvex::client {

namespace {

// Texts that Qt asks for in contexts its Chinese translation does not have yet.
class SupplementedQtTexts : public QTranslator {
public:
    using QTranslator::QTranslator;

    // Matches context and source exactly, ignoring disambiguation and plural count; an unknown or
    // null pair gets an empty string, which Qt takes as untranslated.
    QString translate(const char* context, const char* source, const char*, int) const override {
        struct Text {
            const char* context;
            const char* source;
            const char* chinese;
        };
        static const Text texts[] = {
            {"QAbstractFileIconProvider", "Folder", "文件夹"},
            {"QAbstractFileIconProvider", "Drive", "驱动器"},
            {"QAbstractFileIconProvider", "Shortcut", "快捷方式"},
            {"QAbstractFileIconProvider", "Unknown", "未知"},
        };
        if (context == nullptr || source == nullptr) return {};
        for (const Text& text : texts)
            if (std::strcmp(context, text.context) == 0 && std::strcmp(source, text.source) == 0)
                return QString::fromUtf8(text.chinese);
        return {};
    }
    // A QTranslator with no file loaded reports empty; this one loads none yet answers.
    bool isEmpty() const override { return false; }
};

}  // namespace

bool LoadQtTranslations() {
    // Installed first, so Qt's own file, installed after it, is asked first.
    QCoreApplication::installTranslator(new SupplementedQtTexts(QCoreApplication::instance()));
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QCoreApplication::installTranslator(translator))
        return true;
    // Only the file translator is dropped on failure; the supplement stays installed.
    delete translator;
    return false;
}

}  // namespace orvex::client
