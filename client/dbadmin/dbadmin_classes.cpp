/*
 * Registers the two database dialogs under their class names, and each maker captures the settings
 * and global bag by reference, so every dialog it builds shares those same objects.
 */
#include "client/dbadmin/dbadmin_classes.h"

#include <QString>

#include "client/dbadmin/chgdb_frm.h"
#include "client/dbadmin/dbsafe_frm.h"
#include "client/forms/callpgmfrm.h"

namespace orvex::client {

void RegisterDbAdminClasses(TOvRegister& settings, TOvParameters& globals) {
    RegisterClass(QStringLiteral("Tfrm_dbsafe"),
                  [&settings, &globals](QWidget* owner) { return new Tfrm_dbsafe(settings, globals, owner); });
    RegisterClass(QStringLiteral("Tfrm_chgdb"),
                  [&settings, &globals](QWidget* owner) { return new Tfrm_chgdb(settings, globals, owner); });
}

}  // namespace orvex::client
