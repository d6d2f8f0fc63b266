#include "client/grid/layout_document.h"

#include <algorithm>
#include <vector>

#include <QRegularExpression>
#include <QXmlStreamReader>

#include "platform/codepage.h"

namespace {

bool isGbFamily(const QString& encoding) {
    const QString e = encoding.trimmed().toLower();
    return e == "gb2312" || e == "gbk" || e == "gb18030" || e == "cp936" || e == "x-gbk";
}

bool isUtf8(const QString& encoding) {
    const QString e = encoding.trimmed().toLower();
    return e.isEmpty() || e == "utf-8" || e == "utf8";
}

// An XML name: a letter, "_" or ":" first, then letters, digits, marks, ".", "-", "_" or ":".
bool isXmlName(QStringView name) {
    if (name.isEmpty() || !(name[0].isLetter() || name[0] == u'_' || name[0] == u':')) return false;
    return std::all_of(name.begin() + 1, name.end(), [](QChar c) {
        return c.isLetterOrNumber() || c.isMark() || c == u'.' || c == u'-' || c == u'_' || c == u':';
    });
}

// Whether the reader takes `target` as a processing instruction's name as a save writes it back
// ("<?target ?>"): the reader's own rule for names, which is not quite that of isXmlName (it
// takes "ſ" first in a name in some places and not in others).
bool readerTakesTarget(QStringView target) {
    QXmlStreamReader probe(QStringLiteral("<?%1 ?><r/>").arg(target));
    while (!probe.atEnd()) probe.readNext();
    return !probe.hasError();
}

// Refuses, before any document is built from it, a layout of more columns than a grid holds, a
// text with a control character XML does not allow or a processing instruction without a name
// ("<?@ml?>") — the parser lets both through where a save would write them back into a file no
// reader takes —, and one whose elements nest deeper than the bound: building, writing and freeing a
// document each walk it level by level on the stack, so a deep enough file would end the program.
// Other malformed texts are left to the parser, which says where.
void checkText(const QString& text) {
    int line = 1;
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) ++line;
        else if (c.unicode() < 0x20 && c != QLatin1Char('\t') && c != QLatin1Char('\r'))
            throw GridLayoutDocument::Error(QStringLiteral("布局文件第 %1 行含有 XML 不允许的控制字符").arg(line).toStdString());
    }
    QXmlStreamReader reader(text);
    int depth = 0;
    int columns = 0;
    bool inColumns = false;  // within the root's <columns>
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::ProcessingInstruction &&
            (!isXmlName(reader.processingInstructionTarget()) || !readerTakesTarget(reader.processingInstructionTarget())))
            throw GridLayoutDocument::Error(QStringLiteral("布局文件第 %1 行的处理指令没有有效的名称")
                                                .arg(reader.lineNumber())
                                                .toStdString());
        if (token == QXmlStreamReader::StartElement && depth == 1) inColumns = reader.name() == u"columns";
        // A layout of more columns is refused here, before a document of them is built.
        if (token == QXmlStreamReader::StartElement && depth == 2 && inColumns && ++columns > GridLayoutDocument::kMaxColumns)
            throw GridLayoutDocument::Error(
                QStringLiteral("布局文件的列超过%1个(表格最多%1列)").arg(GridLayoutDocument::kMaxColumns).toStdString());
        if (token == QXmlStreamReader::StartElement && ++depth > GridLayoutDocument::kMaxDepth) {
            throw GridLayoutDocument::Error(QStringLiteral("布局文件的元素嵌套太深（最多 %1 层），第 %2 行")
                                                .arg(GridLayoutDocument::kMaxDepth)
                                                .arg(reader.lineNumber())
                                                .toStdString());
        }
        if (token == QXmlStreamReader::EndElement) --depth;
    }
}

// The document as text, indented by two. The document writes a processing instruction with a line
// break after it wherever it stands, so one between texts ("x<?pi?>y") would gain a line break in
// its element's text at every save; written where a comment stands, as a comment is (indented
// between elements, right against a text), a saved layout reads back to the same text and saves
// to the same bytes. Each instruction goes out as a placeholder comment holding a character no
// layout can hold (checkText refuses it), put back as the instruction once the text is written.
QString serialised(const QDomDocument& document) {
    QDomDocument copy = document.cloneNode(true).toDocument();
    QStringList instructions;
    std::vector<QDomNode> pending{copy};
    while (!pending.empty()) {
        const QDomNode node = pending.back();
        pending.pop_back();
        for (QDomNode child = node.firstChild(); !child.isNull();) {
            const QDomNode next = child.nextSibling();
            if (child.isProcessingInstruction()) {
                const QDomProcessingInstruction pi = child.toProcessingInstruction();
                instructions << QStringLiteral("<?%1 %2?>").arg(pi.target(), pi.data());
                QDomNode parent = child.parentNode();
                parent.replaceChild(copy.createComment(QStringLiteral("\x01%1\x01").arg(instructions.size() - 1)), child);
            } else if (child.hasChildNodes()) {
                pending.push_back(child);
            }
            child = next;
        }
    }
    QString text = copy.toString(2);
    for (qsizetype i = 0; i < instructions.size(); ++i)
        text.replace(QStringLiteral("<!--\x01%1\x01-->").arg(i), instructions[i]);
    return text;
}

}  // namespace

QList<QDomElement> childElements(const QDomElement& parent) {
    QList<QDomElement> list;
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) list.append(e);
    return list;
}

void GridLayoutDocument::load(const QByteArray& bytes) {
    document_ = QDomDocument();
    encoding_.clear();
    // The declaration is ASCII in every encoding we read, so it can be looked at before decoding.
    static const QRegularExpression declaration(
        QStringLiteral(R"(^\s*<\?xml[^>]*\bencoding\s*=\s*["']([A-Za-z0-9._-]+)["'])"));
    const QRegularExpressionMatch match = declaration.match(QString::fromLatin1(bytes.left(200)));
    if (match.hasMatch()) encoding_ = match.captured(1);

    QString text;
    if (isGbFamily(encoding_)) {
        try {
            text = QString::fromStdString(orvex::codepage::gbkToUtf8(std::string_view(bytes.constData(), bytes.size())));
        } catch (const orvex::codepage::CodePageError& e) {
            throw Error(std::string("布局文件不是 ") + encoding_.toStdString() + " 编码: " + e.what());
        }
    } else if (isUtf8(encoding_)) {
        if (!orvex::codepage::isValidUtf8(std::string_view(bytes.constData(), bytes.size())))
            throw Error("布局文件不是 UTF-8 编码");
        text = QString::fromUtf8(bytes);
    } else {
        throw Error("布局文件的编码无法读取: " + encoding_.toStdString());
    }
    checkText(text);
    QString message;
    int line = 0, column = 0;
    if (!document_.setContent(text, &message, &line, &column)) {
        document_ = QDomDocument();
        throw Error(QStringLiteral("布局文件不是有效的 XML: %1 (行 %2, 列 %3)").arg(message).arg(line).arg(column).toStdString());
    }
    if (document_.documentElement().isNull()) throw Error("布局文件没有根元素");
    // The declaration goes back exactly as it came; the document serialises the rest.
    declaration_.clear();
    const QDomNode first = document_.firstChild();
    if (first.isProcessingInstruction() && first.nodeName() == "xml") {
        const qsizetype end = text.indexOf("?>");
        declaration_ = text.left(end + 2).trimmed();
        document_.removeChild(first);
    }
}

QByteArray GridLayoutDocument::save() const {
    const QString body = serialised(document_);
    const QString text = declaration_.isEmpty() ? body : declaration_ + "\n" + body;
    if (isGbFamily(encoding_)) return QByteArray::fromStdString(orvex::codepage::utf8ToGbk(text.toStdString()));
    return text.toUtf8();
}

QDomElement GridLayoutDocument::child(QDomElement parent, const QString& name) {
    QDomElement found = parent.firstChildElement(name);
    if (found.isNull()) found = parent.appendChild(document_.createElement(name)).toElement();
    return found;
}

void GridLayoutDocument::setText(QDomElement parent, const QString& name, const QString& value) {
    QDomElement element = child(parent, name);
    // An unchanged value leaves the element as the file has it: a comment or an instruction a
    // person put beside the text stays where it was.
    if (element.text() == value) return;
    while (!element.firstChild().isNull()) element.removeChild(element.firstChild());
    element.appendChild(document_.createTextNode(value));
}
