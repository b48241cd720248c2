/*
 * Ties the shared stripe executor to a scope: construction starts its workers, destruction
 * destroys the instance.
 */
#include "StripeWorkers.h"

#include "pixel/core/StripeExecutor.h"

namespace qctools {

ScopedStripeWorkers::ScopedStripeWorkers() {
    qc::pixel::CStripeExecutor::GetInstance()->StartWorkers();
}

ScopedStripeWorkers::~ScopedStripeWorkers() {
    qc::pixel::CStripeExecutor::DestroyInstance();
}

} // namespace qctools
