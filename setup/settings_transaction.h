#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The settings one installation run writes, put in place all together once the run has finished,
// or not at all: the registry's hive files (written by the run and by the commands it starts,
// which all find the registry through ORVEX_REGISTRY) are copied into a folder of the run's own
// beside them, and ORVEX_REGISTRY names that folder for the length of the run; the shortcuts wait
// in memory. commit() carries the values the run changed (and only those) onto the hives as they
// are then, and puts every changed hive in place in one journaled step, then writes the shortcuts;
// a transaction that ends without commit() leaves every setting and shortcut as it was. One
// thread; one transaction at a time in a process (it changes the process's environment).
namespace orvex::setup {

// One installation run per settings folder at a time, whoever runs it and wherever its temporary
// files are: an flock on a file in the folder, which the system lets go when the process ends
// however it ends, so a killed run's lock is never in anyone's way. Held until the process ends.
// True when this process holds it; else `problem` says why not, and `busy`, when given, whether
// that is because another run holds it (rather than a folder that cannot be made or written).
bool holdSettingsFolder(const QString& folder, QString& problem, bool* busy = nullptr);

class SettingsTransaction {
public:
    SettingsTransaction();
    ~SettingsTransaction();
    SettingsTransaction(const SettingsTransaction&) = delete;
    SettingsTransaction& operator=(const SettingsTransaction&) = delete;

    // "" when the run's folder was made and the hives copied; else why not (the run must stop).
    QString problem() const { return problem_; }
    // ORVEX_REGISTRY as it was before the run ("" when unset): the settings a shortcut starts with.
    QString settingsFolder() const { return settingsFolder_; }

    // A shortcut (a desktop entry's text) to write on commit.
    void addShortcut(const QString& path, const QByteArray& text);
    // A shortcut of these settings left from an earlier folder, to remove on commit.
    void removeShortcut(const QString& path) { staleShortcuts_ << path; }

    // Puts the run's settings and shortcuts in place; true when all stand there. On false,
    // `problem` says what could not be written, and the three below what was left in place.
    bool commit(QString& problem);
    // After commit(): the run's settings stand in place (or, when a rename failed halfway, will be
    // put in place by the next program that reads the settings).
    bool settingsChanged() const { return settingsChanged_; }
    // After commit(): the shortcuts written, and those left as they were.
    const QStringList& shortcutsWritten() const { return shortcutsWritten_; }
    const QStringList& shortcutsLeftOut() const { return shortcutsLeftOut_; }

private:
    void end();  // ORVEX_REGISTRY back as it was, the run's folder removed
    void removeLeftovers() const;  // the folders of runs that were killed
    bool commitHives(QString& problem);

    QString settingsFolder_;
    bool hadSettingsVariable_ = false;
    QString realFolder_;  // where the hives are
    QString stageFolder_;  // the run's copy of them; its base/ keeps them as they were at the start
    QString problem_;
    QList<QPair<QString, QByteArray>> shortcuts_;
    QStringList staleShortcuts_;
    QStringList shortcutsWritten_, shortcutsLeftOut_;
    bool settingsChanged_ = false;
    bool ended_ = false;
};

}  // namespace orvex::setup
