#pragma once

#include "server/frame/table_settings.h"

namespace orvex::server {
// The register of stored documents: a number drawn from the rule "文档编号" (fno, the key), the
// file name and content, an archive flag and a use count.
const TableSettings& sm_document_settings();
}  // namespace orvex::server
