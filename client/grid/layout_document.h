#pragma once

#include <stdexcept>

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QString>

// The grid's layout file held as an XML document: parsed from the file's bytes in the encoding its
// declaration names (UTF-8 or the GB family, the latter through the GBK conversion), looked into
// by element name with missing elements created empty, and written back whole in the same
// encoding with the declaration as it was. Main thread only.
class GridLayoutDocument {
public:
    // A layout that cannot be read; the message says why.
    class Error : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // The deepest nesting of elements a layout may have; a real one has seven levels.
    static constexpr int kMaxDepth = 64;
    // The most columns a layout holds: the widest sheet its grid can be exported to.
    static constexpr int kMaxColumns = 16384;

    // Replaces the held document by the bytes' one. Throws Error on bytes that are no well-formed
    // document, hold a control character XML forbids, nest elements deeper than kMaxDepth, hold
    // more than kMaxColumns columns or are not in their declared encoding; the held document is
    // empty then.
    void load(const QByteArray& bytes);
    // The document serialised, in the encoding it was loaded in.
    QByteArray save() const;

    bool isEmpty() const { return document_.documentElement().isNull(); }
    QDomElement root() const { return document_.documentElement(); }
    // The first child element named `name`, appended empty when there is none.
    QDomElement child(QDomElement parent, const QString& name);
    // The text of that child (created when missing).
    QString text(QDomElement parent, const QString& name) { return child(parent, name).text(); }
    // Replaces the child's text (creating the child when missing); a child that already reads so is
    // left as it is.
    void setText(QDomElement parent, const QString& name, const QString& value);
    const QString& encoding() const { return encoding_; }

private:
    QDomDocument document_;
    QString encoding_;  // as declared; empty for none (UTF-8)
    QString declaration_;  // the file's own "<?xml ...?>", empty when it had none
};

// Element children of an element, in order, skipping text and comments.
QList<QDomElement> childElements(const QDomElement& parent);
