#include "data/store/serial_worker.h"

SerialWorker::SerialWorker() {
    pool_.setMaxThreadCount(1);
    // Keep the thread: the store is used in bursts (a reload lists and reads every session).
    pool_.setExpiryTimeout(-1);
}

SerialWorker::~SerialWorker() { pool_.waitForDone(); }

void SerialWorker::waitForIdle() { pool_.waitForDone(); }
