/*
 * Registers two factories by class name; each lambda keeps references to the settings and the
 * global bag and builds a new dialog for the given owner on every call.
 */
#include "client/help/help_classes.h"

#include <QString>

#include "client/forms/callpgmfrm.h"
#include "client/help/about_frm.h"
#include "client/help/question_frm.h"

namespace orvex::client {

void RegisterHelpClasses(TOvRegister& settings, TOvParameters& globals) {
    RegisterClass(QStringLiteral("Tfrm_Question"),
                  [&settings, &globals](QWidget* owner) { return new Tfrm_Question(settings, globals, owner); });
    RegisterClass(QStringLiteral("Tfrm_About"),
                  [&settings, &globals](QWidget* owner) { return new Tfrm_About(settings, globals, owner); });
}

}  // namespace orvex::client
