// orvex-typelib: prints the servers' type libraries: every interface with its IID, and every
// method with its slot, dispatch identifier and parameters.
#include <iostream>

#include "tlb/quillan_tlb.h"
#include "tlb/tessaly_tlb.h"

int main() {
    TessalyTypeLibrary().dump(std::cout);
    QuillanTypeLibrary().dump(std::cout);
    return 0;
}
