/*
 * Builds the section dialog at fixed geometry and lists two fixed entries, then the data-set names
 * of the report's sections in sorted order. A plain Delete on a data-source entry removes that
 * section from the report at once and counts the removal in removed_. The Delete key reaches
 * deleteSelected through the event filter installed on the list. The delegate draws a source icon
 * beside every entry past the fixed ones. That icon is painted in code, kept in a hidden label and
 * copied into the delegate.
 */
#include "client/reports/designer/secmtn.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyledItemDelegate>

#include "client/reports/ovreport.h"

namespace {

// Rows below this index are the fixed entries. The delegate gives them no icon and deleteSelected
// ignores them, so both rely on the constructor adding these entries before the sources.
constexpr int kFixedEntries = 2;  // "[无]" and "虚拟数据集"

// Data sources with the icon, every entry as text 20 pixels in from the left.
class SourceDelegate : public QStyledItemDelegate {
public:
    SourceDelegate(const QPixmap& icon, QObject* parent) : QStyledItemDelegate(parent), icon_(icon) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        p->fillRect(option.rect, option.palette.color(selected ? QPalette::Highlight : QPalette::Base));
        // Only rows from kFixedEntries on get the icon; row 2, the first data source, is the first
        // to show it.
        if (index.row() >= kFixedEntries) p->drawPixmap(option.rect.left() + 1, option.rect.top(), icon_);
        p->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        p->drawText(option.rect.adjusted(20, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The width gains the 20 pixels the text is shifted by, and every row is 16 pixels high
        // whatever the font.
        return {QStyledItemDelegate::sizeHint(option, index).width() + 20, 16};
    }

private:
    QPixmap icon_;
};

// A 17 by 17 transparent pixmap with two ellipses joined by a rectangle. They are drawn in that
// order, so the lower ellipse lies over the rectangle's bottom edge.
QPixmap sourceIcon() {
    QPixmap icon(17, 17);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setPen(QColor(0, 0, 128));
    p.setBrush(QColor(255, 255, 192));
    p.drawEllipse(2, 1, 12, 5);
    p.drawRect(2, 4, 12, 9);
    p.drawEllipse(2, 11, 12, 5);
    return icon;
}

}  // namespace

TSecMtn::TSecMtn(TOvReport* report, QWidget* parent) : QDialog(parent), report_(report) {
    setObjectName(QStringLiteral("SecMtn"));
    setFixedSize(229, 140);
    RadioGroup1 = new QGroupBox(this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setGeometry(0, 0, 229, 108);
    lbsource = new QListWidget(RadioGroup1);
    lbsource->setObjectName(QStringLiteral("lbsource"));
    lbsource->setGeometry(8, 13, 213, 87);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 17, 17);
    // The label stays hidden and only holds the icon; the delegate keeps its own QPixmap member
    // from it.
    Image1->setPixmap(sourceIcon());
    Image1->hide();
    // The delegate is parented to the list, so it is deleted with the list.
    lbsource->setItemDelegate(new SourceDelegate(Image1->pixmap(), lbsource));
    Button1 = new QPushButton(QStringLiteral("Ok"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(66, 112, 75, 24);
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setGeometry(146, 112, 75, 24);
    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);

    QStringList sources;
    for (int i = 0; i < report_->Sections().Count(); ++i)
        sources << report_->Sections().GetSection(i)->ReportDataSetName();
    // Only the source names are sorted, and they are added after the fixed entries, so those keep
    // rows 0 and 1 whatever the names are.
    sources.sort();
    lbsource->addItems({QStringLiteral("[无]"), QStringLiteral("虚拟数据集")});
    lbsource->addItems(sources);
    // Key presses on the list pass through eventFilter before the list handles them.
    lbsource->installEventFilter(this);
}

bool TSecMtn::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lbsource && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only Delete without modifiers is taken; returning true keeps the list from seeing it,
        // and other keys go on to the base filter.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            deleteSelected();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TSecMtn::deleteSelected() {
    // currentRow() is -1 when no row is current, which the check below also turns away.
    const int row = lbsource->currentRow();
    if (row < kFixedEntries) return;
    // The trimmed entry text is looked up again; a name that finds no section leaves both the
    // report and the list unchanged.
    TOvSecColumn* section = report_->Sections().FindSection(lbsource->item(row)->text().trimmed());
    if (!section) return;
    // The section leaves the report before its row leaves the list. takeItem hands the item over,
    // so it is deleted here, and removed_ counts only sections actually removed.
    report_->Sections().Remove(section);
    delete lbsource->takeItem(row);
    ++removed_;
}
