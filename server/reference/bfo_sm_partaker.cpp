/*
 * Sets the creator in sm_partaker's operation bags according to the caller's session.
 */
#include "server/reference/bfo_sm_partaker.h"

#include "server/frame/parameter_bags.h"
#include "server/frame/sessions.h"

using orvex::Variant;

// An insert or import always sets creator, and an update without a creator leaves it absent. An
// update that names a creator keeps it only for the super user and otherwise replaces it with the
// caller.
Variant withCreatorOfSession(const Variant& operationBag, orvex::server::BagWrite write) {
    const orvex::server::CallSession& caller = orvex::server::currentSession();
    TOvParameters copy(orvex::server::loadBag(operationBag));
    const bool named = !copy.GetParam("creator").isEmpty();
    if (write != orvex::server::BagWrite::Update || (named && !caller.superUser()))
        copy.SetParam("creator", Variant(caller.opr));
    return copy.GetData();
}
