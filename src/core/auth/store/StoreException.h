#pragma once

#include "net/Errors.h"

// A device store refused a read, write or delete. A plain failure of the client: its text form
// is "Exception: " followed by the message.
class StoreException : public ClientException {
public:
    using ClientException::ClientException;
};
