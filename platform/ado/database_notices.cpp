#include "platform/ado/database_notices.h"

#include <atomic>

#include "platform/codepage.h"

namespace orvex::ado {
namespace {

std::atomic<NoticeSink> sink{nullptr};

}  // namespace

void setNoticeSink(NoticeSink given) { sink.store(given); }

void passNotice(std::string_view severity, std::string_view text) {
    if (NoticeSink current = sink.load()) current(severity, codepage::utf8Prefix(text, kNoticeBytes));
}

}  // namespace orvex::ado
