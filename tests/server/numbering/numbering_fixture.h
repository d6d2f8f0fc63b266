#pragma once

#include <cstdint>
#include <string>

#include "tests/server/server_fixture.h"

// A fresh database with the numbering rules that notices ("事件提醒序号", prefix "N") and voucher
// types ("S", prefix "S") draw from, and the super user's rid at hand.
using BagCall = int (*)(const orvex::Variant&, const orvex::Variant&, std::int32_t&, std::string&, orvex::Variant&);

class NumberingDatabaseTest : public ServerDatabaseTest {
protected:
    void SetUp() override {
        ServerDatabaseTest::SetUp();
        if (IsSkipped()) return;
        run("delete from sm_seqno where name in ('事件提醒序号','S')");
        run("insert into sm_seqno(orderno,name,prefixstr,seqno,seqtype) values(1,'事件提醒序号','N',0,'系统流水号')");
        run("insert into sm_seqno(orderno,name,prefixstr,seqno,seqtype) values(2,'S','S',0,'系统流水号')");
        admin_ = select("select rid from sm_opr where code='admin'")->value(std::size_t{0}).toInt32();
    }
    std::int32_t adminRid() const { return admin_; }

private:
    std::int32_t admin_ = 0;
};
