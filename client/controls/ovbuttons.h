#pragma once

#include <functional>
#include <map>

#include <QPixmap>
#include <QWidget>

class QMenu;
class QPushButton;
class QToolButton;

// The split button of the maintenance windows (print, Excel): a captioned main part and a narrow
// drop part that opens a menu of named choices; choosing raises _OnDropDown with the choice's
// caption and value. Main thread only.
using TDropDownEvent = std::function<void(QObject* sender, const QString& titles, int value)>;

class TOvDropButton : public QWidget {
    Q_OBJECT
public:
    explicit TOvDropButton(QWidget* parent = nullptr);

    // Adds a choice unless one with the same caption (compared in upper case) exists.
    void AddItem(const QString& caption, int value);
    int _ItemCount() const { return itemCount_; }
    bool _Enabled() const { return isEnabled(); }
    // Enables or disables the control and both parts together.
    void Set_Enabled(bool enabled);
    int _SepWidth() const { return sepWidth_; }
    // Throws std::invalid_argument "SepWidth Value than 0!" for a negative width.
    void set_SepWidth(int width);
    QPixmap _SepGlyph() const;
    void set_SepGlyph(const QPixmap& glyph);
    QString Title() const;
    void setTitle(const QString& title);

    QPushButton* MainPart() const { return main_; }
    QToolButton* DropPart() const { return drop_; }
    QMenu* Menu() const { return menu_; }

    TDropDownEvent _OnDropDown;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Entry {
        int value = 0;
        int index = 0;
        QString caption;
    };
    void chooseIndex(int index);
    void layoutParts();

    QPushButton* main_;
    QToolButton* drop_;
    QMenu* menu_;
    std::map<QString, Entry> entries_;
    int itemCount_ = 0;
    int sepWidth_ = 11;
};
