// The four entry points of libQuillan.so: the only symbols the library exports. The library's
// server is made when the library is loaded, as the platform's server support makes its factories.
#include "dossier/quillan_imp.h"
#include "server/facade/server_entry_points.h"

ORVEX_SERVER_ENTRY_POINTS(QuillanTypeLibrary(), CLASS_CoQuillan, &TCoQuillan::Create)
