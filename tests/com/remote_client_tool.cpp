// A client of orvex-host for tests that need a client process to die or stop: it creates a
// CoTessaly object on the host and then either holds it ("hold"), runs a long query on it
// ("slow-call"), one that would run for hours ("endless-call") or one with an answer of 24 MiB
// ("large-answer"), telling the test on standard output when it has got that far.
#include <unistd.h>

#include <iostream>
#include <string>

#include "platform/com/activation.h"
#include "shared/ovparameters.h"
#include "tlb/tessaly_tlb.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: remote_client_tool HOST hold|slow-call|endless-call|large-answer CONNECTION-STRING SESSION\n";
        return 2;
    }
    const std::string host = argv[1], mode = argv[2];
    registerTessalyProxies();
    orvex::com::ComPtr<Ism_sql> sql;
    if (orvex::com::CreateRemote(CLASS_CoTessaly, host).query(sql) != orvex::com::S_OK) return 1;
    if (mode == "hold") {
        std::cout << "holding" << std::endl;
        pause();
        return 0;
    }
    TOvParameters global;
    global.SetParam("DBconnStr", orvex::Variant(argv[3]));
    global.SetParam("Product", orvex::Variant("Orvex"));
    global.SetParam("Session", orvex::Variant(argv[4]));
    std::int32_t rstno = 0, result = 0;
    std::string rststr;
    orvex::Variant rstrs;
    std::cout << "calling" << std::endl;
    const std::string last = mode == "endless-call" ? "100000000000" : mode == "large-answer" ? "24576" : "20000000";
    sql->Query(global.GetData(),
               "with recursive c(x) as (select 1 union all select x + 1 from c where x < " + last + ") select " +
                   (mode == "large-answer" ? "printf('%.*c', 1024, 'x') as v from c" : "count(*) from c"),
               rstno, rststr, rstrs, result);
    std::cout << "done " << result << std::endl;
    return 0;
}
