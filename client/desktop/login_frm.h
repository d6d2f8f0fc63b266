#pragma once

#include <string>
#include <utility>
#include <vector>

#include <QDialog>
#include <QPushButton>

class QKeyEvent;
class QShowEvent;

class TOvEdit;

// The login dialog: the operator's login name, password and the application-server host, with a
// button that offers the hosts this client has used. Main thread only.
class Tfrm_login : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_login(QWidget* parent = nullptr);

    std::string GetLoginName() const;
    std::string GetPassword() const;
    std::string GetServer() const;
    void SetLoginName(const std::string& name);
    void SetServer(const std::string& server);
    // After the server refused the name: the focus starts in 用户名 with its text selected, so the
    // corrected name typed next replaces it rather than landing in 口令.
    void SetNameToCorrect(bool value) { nameToCorrect_ = value; }
    // The hosts this client has used, which the browse button offers; its opener hands them over.
    void SetUsedHosts(std::vector<std::string> hosts) { usedHosts_ = std::move(hosts); }

    TOvEdit* edt_server = nullptr;
    TOvEdit* edt_name = nullptr;
    TOvEdit* edt_password = nullptr;
    QPushButton* btn_Ok = nullptr;
    QPushButton* btn_Cancel = nullptr;

public slots:
    // Accepts only with a login name; an empty one is warned about and gets the focus back.
    void btn_OkClick();
    // Offers the hosts this client has used, or any typed name, for the server edit.
    void edt_server_EditButtons0_OnClick();

protected:
    // The focus goes into the first field that still wants typing, so that what the user types
    // first lands there: with the name and host preset (as after a refused password), the password.
    void showEvent(QShowEvent* event) override;
    // The dialog sees the keys before its edits: Alt+F4 is swallowed, Esc cancels.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Returns true when the dialog took the key.
    bool FormKeyDown(QKeyEvent* event);
    // The server field when it may be typed in and is empty, else the name when empty or to be
    // corrected, else the password.
    TOvEdit* FirstFieldToType() const;

    std::vector<std::string> usedHosts_;
    bool nameToCorrect_ = false;
};

// The dialog that lists the hosts this client has used and takes a typed one too; objectName
// "dlg_browse_server", its list "cmb_hosts". Returns true with the chosen host.
bool BrowseForServer(QWidget* owner, const std::vector<std::string>& usedHosts, std::string& host);
