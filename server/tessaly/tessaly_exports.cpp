// The four entry points of libTessaly.so: the only symbols the library exports. The library's
// server is made when the library is loaded, as the platform's server support makes its factories.
#include "server/facade/server_entry_points.h"
#include "server/tessaly/tessaly_imp.h"

ORVEX_SERVER_ENTRY_POINTS(TessalyTypeLibrary(), CLASS_CoTessaly, &TCoTessaly::Create)
