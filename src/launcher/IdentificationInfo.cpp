/*
 * Turns a launcher page into its name for text; a value outside the enumeration, such as 3, reads
 * as "None".
 */
#include "launcher/IdentificationInfo.h"

const char* SchemeMsgTypeName(SchemeMsgType type) {
    switch (type) {
        case SchemeMsgType::None: return "None";
        case SchemeMsgType::Login: return "Login";
        case SchemeMsgType::Profile: return "Profile";
        case SchemeMsgType::Option: return "Option";
    }
    return "None";
}
