#pragma once

#include <memory>
#include <string>

class Tcio_sm_opr;

// The helper the address book's query dialog holds while it is open: an operator client object
// of its own on the same host, which it frees with itself. Nothing calls that object yet; it
// stands ready for the operator lists of the address-book windows. Main thread only.
class Tufo_sm_partaker {
public:
    // Creates the operator object on the host; throws orvex::com::ComError as Tcio_sm_opr does.
    explicit Tufo_sm_partaker(const std::string& host);
    ~Tufo_sm_partaker();
    Tufo_sm_partaker(const Tufo_sm_partaker&) = delete;
    Tufo_sm_partaker& operator=(const Tufo_sm_partaker&) = delete;

    Tcio_sm_opr& Operators() { return *cio_sm_opr_; }

private:
    std::unique_ptr<Tcio_sm_opr> cio_sm_opr_;
};
