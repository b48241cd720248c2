#pragma once
// The stripe executor's workers for the run of a tool that draws frames, as the application has
// them: started as it starts (one worker per physical core but one, beside the calling thread) and
// stopped at the end. Without them every striped pixel operation runs on the calling thread alone.

namespace qctools {

class ScopedStripeWorkers {
public:
    ScopedStripeWorkers();
    ~ScopedStripeWorkers();
    ScopedStripeWorkers(const ScopedStripeWorkers&) = delete;
    ScopedStripeWorkers& operator=(const ScopedStripeWorkers&) = delete;
};

} // namespace qctools
