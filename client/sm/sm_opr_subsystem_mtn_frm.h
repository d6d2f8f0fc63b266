#pragma once

#include <cstdint>
#include <memory>

#include "client/forms/ovform.h"
#include "platform/variant.h"
#include "shared/ovparameters.h"

class QWidget;
class Tcio_sm_opr_subsystem;
class Tcio_sm_subsystem;
class TOvCheckBoxTreeView;
class TOvProgressForm;
class TOvTreeNode;
namespace orvex {
class Recordset;
}

// The rights of one operator: the subsystem tree with a check box on each node, a checked node
// being a subsystem the operator may use. Checking a node grants it, its whole subtree and every
// ancestor at once on the server; unchecking revokes it and its subtree, never its ancestors; the
// first refused call ends the walk, and the tree then shows the rights as stored. The
// operator window opens it modally for the selected operator (SetOpr, then InitForm); Space on the
// current node is the tree's keyboard click. Main thread only.
class Tfrm_sm_opr_subsystem_mtn : public TOvForm {
    Q_OBJECT
public:
    explicit Tfrm_sm_opr_subsystem_mtn(QWidget* owner = nullptr);
    ~Tfrm_sm_opr_subsystem_mtn() override;

    // The operator whose rights the window shows; set before InitForm.
    Q_INVOKABLE void SetOpr(int OprRid);

    // Creates the client objects on "Server", builds the tree and checks the operator's rights,
    // storing the right of every ancestor of a granted subsystem that had none. True.
    bool InitForm() override;
    // A bag with "NewRid" = 0.
    void GetResultParamstr(orvex::Variant& result) override;

    // The tree's state event, raised after a click (or Space) changed the node: 2 grants, 1 revokes.
    void tree_subsystemStateClick(std::uint8_t state, TOvTreeNode* node);

    QWidget* Panel1 = nullptr;
    TOvCheckBoxTreeView* tree_subsystem = nullptr;

private:
    bool LoadSubsystemTree();
    bool QuerySubsystems(orvex::Variant& rows);
    void BuildTree(const orvex::Recordset& rows);
    TOvTreeNode* FindNodeByRid(std::int32_t rid) const;
    bool LoadRights();
    void ApplyRights(std::int32_t opr);
    void CheckGrantedNodes(std::int32_t opr);
    void CheckSubsystemNode(std::int32_t subsystemid);
    void GrantNode(TOvTreeNode* node, std::int32_t opr, TOvProgressForm* progress);
    void RevokeNode(TOvTreeNode* node, std::int32_t opr, TOvProgressForm* progress);
    void SetNodeRight(TOvTreeNode* node, std::int32_t opr, TOvProgressForm* progress, int state);
    void GrantAncestors(TOvTreeNode* node, TOvProgressForm* progress);
    // Each true when the right is stored as asked (also when it already was); false when a call
    // failed, which the client object has told.
    bool InsertRight();
    bool DeleteRight();
    // The operator's rights as last read, without storing anything: a node is checked exactly
    // when its right is stored.
    void ShowStoredRights(std::int32_t opr);
    void ChangeRight(std::uint8_t state, TOvTreeNode* node);

    TOvParameters GlobalParams;
    TOvParameters CallParams;
    TOvParameters WorkParams;
    std::int32_t OprRid = 0;
    orvex::Variant RightsRows;
    bool CascadeChildren = true;
    // A call of the running grant or revoke failed: the walk goes no further.
    bool WalkRefused = false;
    std::int32_t NewRid = 0;
    std::unique_ptr<Tcio_sm_subsystem> cio_sm_subsystem;
    std::unique_ptr<Tcio_sm_opr_subsystem> cio_sm_opr_subsystem;
};
