// Multiplier: an arithmetic gate on a trigger volume tagged "Multiplier". Shows its operation and
// number ("+5", "-3", "X2", "/ 2") on the first active world label on the gate or below it, found in
// Awake. The gate's arithmetic is its own (ChangeFor); the runner applies the change to the crowd
// (PlayerController::MultiplyAllies) the first time it passes through, and of a row of gates within 1
// unit of each other along z only the first.
#pragma once

#include <string>

#include "platform/core/enum_names.h"
#include "platform/render/text_mesh.h"
#include "platform/scene/component.h"

namespace game {

enum class MultiplierType : int { Add = 0, Subtract = 1, Multiply = 2, Divide = 3 };

class Multiplier : public platform::Component {
public:
    MultiplierType type = MultiplierType::Add;
    int value = 2;
    platform::Ref<platform::TextMesh> multiText;

    void Awake() override;

    template <class V>
    void Fields(V& v) {
        // "type" names the component in a file, so the operation goes under "_Type".
        v.Field("_Type", type);
        v.Field("value", value);
    }
    // What passing through does to a crowd of `size`: so many copies added, or so many members removed
    // (the quotient of a division rounds down), or nothing (a divisor below 1, warned about).
    struct Change {
        enum class Op { None, Add, Remove } op = Op::None;
        int count = 0;
    };
    Change ChangeFor(int size) const;
    // A gate that divides needs a divisor of at least 1.
    bool Validate(std::string& error) const;
};

}  // namespace game

template <>
struct platform::EnumNames<game::MultiplierType> {
    static constexpr platform::EnumName<game::MultiplierType> values[] = {
        {game::MultiplierType::Add, "Add"},
        {game::MultiplierType::Subtract, "Subtract"},
        {game::MultiplierType::Multiply, "Multiply"},
        {game::MultiplierType::Divide, "Divide"},
    };
};
