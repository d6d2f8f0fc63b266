/*
 * Lists the standard operation families that an interface table expands through its own
 * ORVEX_METHOD macro. Each entry gives the interface, the method, a dispatch identifier, a slot,
 * the parameter list and a binding made by applying B to blo_, the table stem T and the lowercased
 * method name, so T = item turns Insert into B(blo_item_insert). The eleven common members take
 * dispids 101 to 111 in slots S to S+10. The families differ only in the members that follow them.
 */
#pragma once

// The standard operation families of the servers' interface tables (.def files). A table expands
// them with its own ORVEX_METHOD(Interface, Method, dispid, slot, (parameters), binding).

// The standard operation family of a table: eleven common members, then the members of form A,
// B or C, numbered in slots from S (7, the first slot after IDispatch, unless the interface
// declares other methods first).
#define ORVEX_FAMILY_COMMON_FROM(I, T, B, S)                                                                               \
    ORVEX_METHOD(I, Insert, 101, (S), (IN_VARIANT(GlobalParamstr), IN_VARIANT(InsertParamstr)), B(blo_##T##_insert))   \
    ORVEX_METHOD(I, Update, 102, (S + 1), (IN_VARIANT(GlobalParamstr), IN_INTEGER(rid), IN_VARIANT(UpdateParamstr)),      \
                 B(blo_##T##_update))                                                                               \
    ORVEX_METHOD(I, Delete, 103, (S + 2), (IN_VARIANT(GlobalParamstr), IN_INTEGER(rid)), B(blo_##T##_delete))             \
    ORVEX_METHOD(I, IsEqual, 104, (S + 3), (IN_VARIANT(GlobalParamstr), IN_VARIANT(isequalParamstr)),                     \
                 B(blo_##T##_isequal))                                                                              \
    ORVEX_METHOD(I, Query, 105, (S + 4), (IN_VARIANT(GlobalParamstr), IN_INTEGER(rid)), B(blo_##T##_query))              \
    ORVEX_METHOD(I, QueryBlurBy, 106, (S + 5), (IN_VARIANT(GlobalParamstr), IN_VARIANT(QueryBlurByParamstr)),             \
                 B(blo_##T##_queryblurby))                                                                          \
    ORVEX_METHOD(I, QueryMatchBy, 107, (S + 6), (IN_VARIANT(GlobalParamstr), IN_VARIANT(QueryMatchByParamstr)),           \
                 B(blo_##T##_querymatchby))                                                                         \
    ORVEX_METHOD(I, Search, 108, (S + 7), (IN_VARIANT(GlobalParamstr), TEXT(SearchValue), IN_VARIANT(searchParamstr)),    \
                 B(blo_##T##_search))                                                                               \
    ORVEX_METHOD(I, Locate, 109, (S + 8), (IN_VARIANT(GlobalParamstr), IN_INTEGER(rid)), B(blo_##T##_locate))            \
    ORVEX_METHOD(I, LocateByAK, 110, (S + 9), (IN_VARIANT(GlobalParamstr), IN_VARIANT(LocateByAKParamstr)),               \
                 B(blo_##T##_locatebyak))                                                                           \
    ORVEX_METHOD(I, ExchgOrdno, 111, (S + 10),                                                                            \
                 (IN_VARIANT(GlobalParamstr), IN_INTEGER(rid0), IN_INTEGER(rid1), OUT_INTEGER(ord0), OUT_INTEGER(ord1)), \
                 B(blo_##T##_exchgordno))

// Form A adds GetSelected and GetDefault at dispids 112 and 113; with S = 7 the common members
// fill slots 7 to 17 and these two take slots 18 and 19.
#define ORVEX_FAMILY_A_FROM(I, T, B, S)                                                                                    \
    ORVEX_FAMILY_COMMON_FROM(I, T, B, S)                                                                                   \
    ORVEX_METHOD(I, GetSelected, 112, (S + 11), (IN_VARIANT(GlobalParamstr), IN_VARIANT(selectedParamstr)),                \
                 B(blo_##T##_getselected))                                                                          \
    ORVEX_METHOD(I, GetDefault, 113, (S + 12), (IN_VARIANT(GlobalParamstr), IN_VARIANT(defaultParamstr)),                  \
                 B(blo_##T##_getdefault))

// Form B puts GetPropertyStr first, which moves GetSelected and GetDefault to dispids 113 and 114
// and ends with LoadExcel at 115 in slot 21 when S = 7. Its OUT_TEXT propstr goes out empty from a
// proxy and is emptied by a server object before the call.
#define ORVEX_FAMILY_B_FROM(I, T, B, S)                                                                                    \
    ORVEX_FAMILY_COMMON_FROM(I, T, B, S)                                                                                   \
    ORVEX_METHOD(I, GetPropertyStr, 112, (S + 11), (IN_VARIANT(GlobalParamstr), IN_INTEGER(rid), OUT_TEXT(propstr)),       \
                 B(blo_##T##_getpropertystr))                                                                       \
    ORVEX_METHOD(I, GetSelected, 113, (S + 12), (IN_VARIANT(GlobalParamstr), IN_VARIANT(selectedParamstr)),                \
                 B(blo_##T##_getselected))                                                                          \
    ORVEX_METHOD(I, GetDefault, 114, (S + 13), (IN_VARIANT(GlobalParamstr), IN_VARIANT(defaultParamstr)),                  \
                 B(blo_##T##_getdefault))                                                                           \
    ORVEX_METHOD(I, LoadExcel, 115, (S + 14), (IN_VARIANT(GlobalParamstr), IN_VARIANT(LoadParamstr)),                      \
                 B(blo_##T##_loadexcel))

// Form C gives LoadExcel the same dispid 115 as form B but slot S+11, which is 18 when S = 7, so
// here dispid and slot no longer advance together.
#define ORVEX_FAMILY_C_FROM(I, T, B, S)                                                                                    \
    ORVEX_FAMILY_COMMON_FROM(I, T, B, S)                                                                                   \
    ORVEX_METHOD(I, LoadExcel, 115, (S + 11), (IN_VARIANT(GlobalParamstr), IN_VARIANT(LoadParamstr)),                      \
                 B(blo_##T##_loadexcel))

// An interface that declares methods of its own first uses the _FROM forms with the slot after its
// last one; with two such methods in slots 7 and 8, S is 9 and Insert lands in slot 9.
#define ORVEX_FAMILY_A(I, T, B) ORVEX_FAMILY_A_FROM(I, T, B, 7)
#define ORVEX_FAMILY_B(I, T, B) ORVEX_FAMILY_B_FROM(I, T, B, 7)
#define ORVEX_FAMILY_C(I, T, B) ORVEX_FAMILY_C_FROM(I, T, B, 7)
