#pragma once

class BinaryMessenger;

// The application's end of the messenger to the host, handed over by the entry before anything
// else runs. The channel objects that are made on first use take it from here.
BinaryMessenger* hostMessenger();
void setHostMessenger(BinaryMessenger* messenger);
