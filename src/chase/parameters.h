// The three parameters the user may choose: what an answer of 0 stands for, and what is accepted.
#pragma once

namespace chase {

struct ParameterRule {
    float defaultValue;
    float lowest, highest;
    bool endsAccepted;  // whether lowest and highest themselves are accepted
    bool accepts(float value) const {
        return endsAccepted ? value >= lowest && value <= highest
                            : value > lowest && value < highest;
    }
};

// clang-format off
inline constexpr ParameterRule ringPointsRule  {10,    3,   100,   true};
inline constexpr ParameterRule tracePointsRule {1000,  100, 10000, true};
inline constexpr ParameterRule alphaRule       {0.95f, 0,   1,     false};
// clang-format on

}  // namespace chase
