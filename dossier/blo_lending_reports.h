#pragma once

#include <cstdint>
#include <string>

#include "platform/variant.h"

// The four lending reports, one method of its own interface each, read only. The client fills a
// report section by section and names the section in ReportParamstr's "sectionname", in any
// letter case: "MacSec" is answered with the header rows (LabelProp, LabelValue: "制表人" the
// session operator's name, then the report's conditions as given: "开始日期", "结束日期" and, as
// far as the report has them, "文件编号", "借阅人员"); "MastSec" with the report's rows under the
// conditions the bag gives ("begdate", "enddate", "fnumber", "fjperson"; a present key is a
// condition, its empty text included), values always bound. Returns 1 with the section's rows in
// rstrs; 0 without a message for an empty bag or another section; failures throw.

// The lending journal: every lending with its file's name, oldest first.
int blo_do_interior_inout_his_do_interior_inout_his(const orvex::Variant& GlobalParamstr,
                                                    const orvex::Variant& ReportParamstr, std::int32_t& rstno,
                                                    std::string& rststr, orvex::Variant& rstrs);
// Lendings counted per file (no file-number condition).
int blo_do_interior_out_sum_do_interior_out_sum(const orvex::Variant& GlobalParamstr,
                                                const orvex::Variant& ReportParamstr, std::int32_t& rstno,
                                                std::string& rststr, orvex::Variant& rstrs);
// Returned lendings counted per file.
int blo_do_interior_in_sum_do_interior_in_sum(const orvex::Variant& GlobalParamstr,
                                              const orvex::Variant& ReportParamstr, std::int32_t& rstno,
                                              std::string& rststr, orvex::Variant& rstrs);
// Lendings returned late counted per file.
int blo_do_interior_overin_sum_do_interior_overin_sum(const orvex::Variant& GlobalParamstr,
                                                      const orvex::Variant& ReportParamstr, std::int32_t& rstno,
                                                      std::string& rststr, orvex::Variant& rstrs);
