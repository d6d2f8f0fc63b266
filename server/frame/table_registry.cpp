/*
 * Keeps the registered table accessors in one process-wide list behind a mutex. Each lookup copies
 * the list under the lock, then calls the accessors outside it, so building a table's settings
 * never holds the lock. Registration keeps first-come order and ignores a repeated accessor.
 * referencesTo collects every column of every registered table that references the named table
 * under the given rule.
 */
#include "server/frame/table_registry.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <tuple>

namespace orvex::server {
namespace {

struct Registry {
    std::mutex mutex;
    std::vector<TableAccessor> accessors;  // Guarded by mutex
};

Registry& registry() {
    // A function-local static is built on first use, so registerTable works even when called from
    // another file's static initializer.
    static Registry instance;
    return instance;
}

std::vector<TableAccessor> accessors() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.accessors;
}

}  // namespace

void registerTable(TableAccessor accessor) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (std::find(r.accessors.begin(), r.accessors.end(), accessor) == r.accessors.end())
        r.accessors.push_back(accessor);
}

// A linear scan; the first registered table with that name wins.
const TableSettings& registeredTable(const std::string& name) {
    for (TableAccessor accessor : accessors()) {
        const TableSettings& table = accessor();
        if (table.name == name) return table;
    }
    throw std::logic_error("no table " + name + " is registered");
}

std::vector<const TableSettings*> registeredTables() {
    std::vector<const TableSettings*> tables;
    for (TableAccessor accessor : accessors()) tables.push_back(&accessor());
    return tables;
}

std::vector<TableReference> referencesTo(const std::string& table, DeleteRule rule) {
    struct Found {
        int position;
        TableReference reference;
    };
    std::vector<Found> found;
    for (TableAccessor accessor : accessors()) {
        const TableSettings& referrer = accessor();
        for (const ColumnSetting* column : referrer.referenceColumns())
            if (column->references.table == table && column->references.onDelete == rule)
                found.push_back({column->references.position, {&referrer, column->name}});
    }
    // The sort is stable, so two columns of one table with the same position keep their column
    // order.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return std::tie(a.position, a.reference.table->name) < std::tie(b.position, b.reference.table->name);
    });
    std::vector<TableReference> references;
    references.reserve(found.size());
    for (Found& f : found) references.push_back(std::move(f.reference));
    return references;
}

}  // namespace orvex::server
