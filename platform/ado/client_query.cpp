#include "platform/ado/client_query.h"

namespace orvex::ado {
namespace {

thread_local CallWatch* current = nullptr;

}  // namespace

CallWatch::CallWatch(std::function<bool()> abandoned) : abandoned_(std::move(abandoned)), outer_(current) {
    current = this;
}

CallWatch::~CallWatch() { current = outer_; }

bool CallWatch::currentAbandoned() { return current != nullptr && current->abandoned_ && current->abandoned_(); }

}  // namespace orvex::ado
