// PickGlossaryItem against a registered stand-in of the glossary window: the window gets the
// global bag and the category, is shown modally, and the entry it reports added comes back.
#include <QTimer>

#include "client/forms/ufo_glossary.h"
#include "tests/client/desktop/desktop_fixture.h"

using orvex::Variant;

namespace {

// The glossary window as PickGlossaryItem meets it: it remembers what it was given, closes
// itself once shown and reports the entry its test says was added.
class Tfrm_sm_glossary_desc_mtn : public TOvForm {
    Q_OBJECT
public:
    explicit Tfrm_sm_glossary_desc_mtn(QWidget* owner) : TOvForm(owner) { ++created; }
    ~Tfrm_sm_glossary_desc_mtn() override { ++freed; }

    bool InitForm() override {
        TOvParameters call;
        call.SetData(CallParamstr());
        receivedType = call.GetParam("glossarytype").toText();
        TOvParameters global;
        global.SetData(GlobalParamstr());
        receivedSession = global.GetParam("Session").toText();
        QTimer::singleShot(0, this, [this] {
            shownModally = isModal();
            SetModalResult(orvex::ui::mrOk);
        });
        return true;
    }
    void GetResultParamstr(Variant& result) override {
        TOvParameters answer;
        if (!added.empty()) answer.SetParam("GlossaryName", Variant(added));
        result = answer.GetData();
    }

    static inline int created = 0;
    static inline int freed = 0;
    static inline std::string added;
    static inline std::string receivedType;
    static inline std::string receivedSession;
    static inline bool shownModally = false;
};

class PickGlossary : public DesktopTest {};

TEST_F(PickGlossary, AnswersTheEntryTheWindowAddedLastOrNothing) {
    TOvParameters global;
    global.SetParam("Session", Variant("token"));
    std::string name = "stale";
    try {
        PickGlossaryItem(nullptr, global.GetData(), "爱好维护", "爱好", name);
        ADD_FAILURE() << "picked without a glossary window";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "没有找到Tfrm_sm_glossary_desc_mtn程序模块");
    }
    EXPECT_EQ(name, "");

    RegisterClass<Tfrm_sm_glossary_desc_mtn>();
    struct Case {
        const char* added;
        const char* expected;
    } cases[] = {{"围棋", "围棋"}, {"", ""}};
    for (const Case& c : cases) {
        Tfrm_sm_glossary_desc_mtn::added = c.added;
        const int freedBefore = Tfrm_sm_glossary_desc_mtn::freed;
        name = "stale";
        EXPECT_TRUE(PickGlossaryItem(nullptr, global.GetData(), "爱好维护", "爱好", name));
        EXPECT_EQ(name, c.expected);
        EXPECT_EQ(Tfrm_sm_glossary_desc_mtn::receivedType, "爱好");
        EXPECT_EQ(Tfrm_sm_glossary_desc_mtn::receivedSession, "token");
        EXPECT_TRUE(Tfrm_sm_glossary_desc_mtn::shownModally);
        EXPECT_EQ(Tfrm_sm_glossary_desc_mtn::freed, freedBefore + 1);  // the window goes with the routine
    }
}

}  // namespace

#include "pick_glossary_test.moc"
