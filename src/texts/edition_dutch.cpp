/*
 * Fixes the edition at build time: messages() returns the same table by reference on every call.
 */
#include "texts/message_table.h"

const MessageTable& messages() {
    return dutchMessages;
}
