/*
 * Passes the prompt to the current service profile's own number routine and returns its result.
 */
#include "services/number_prompt.h"

#include "services/context.h"

namespace console {

float inputNumber(std::string_view prompt) {
    return services::profile().inputNumber(prompt);
}

}  // namespace console
