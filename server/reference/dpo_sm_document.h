#pragma once

#include "server/frame/entity_data_object.h"
#include "server/frame/table_settings.h"

namespace orvex::server {
// The register of stored documents: a number drawn from the rule "文档编号" (fno, the key), the
// file name and content, an archive flag and a use count.
const TableSettings& sm_document_settings();
}  // namespace orvex::server

// The data object of sm_document; the entity pattern with no departure.
class Tdpo_sm_document : public orvex::server::TEntityDataObject {
public:
    explicit Tdpo_sm_document(orvex::ado::Connection& connection)
        : TEntityDataObject(orvex::server::sm_document_settings(), connection) {}
};
