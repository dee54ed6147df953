#pragma once

#include <string>

namespace libX {
namespace utils {

// Describes one command-line option: names, description, whether it must be
// given or may be repeated, its argument, and two free texts (group, binding).
// A plain value; nothing is checked and no field depends on another.
class Option {
public:
    Option();
    // The full name comes first in every constructor.
    Option(const std::string& fullName, const std::string& shortName);
    Option(const std::string& fullName, const std::string& shortName,
           const std::string& description, bool required);
    Option(const std::string& fullName, const std::string& shortName,
           const std::string& description, bool required, const std::string& argName,
           bool argRequired);
    // Copies everything except group and binding, which start empty.
    Option(const Option& other);
    ~Option();

    // Takes the source's fields except group and binding, which keep their own
    // values; a failure while copying leaves this option unchanged.
    Option& operator=(const Option& other);
    // Exchanges every field except group and binding.
    void Swap(Option& other);

    Option& ShortName(const std::string& name);
    Option& FullName(const std::string& name);
    Option& Description(const std::string& text);
    Option& Required(bool flag);
    Option& Repeatable(bool flag);
    Option& Argument(const std::string& name, bool required);
    // Empty argument name, argument not required.
    Option& NoArgument();
    Option& Group(const std::string& group);
    Option& Binding(const std::string& binding);

    const std::string& ShortName() const { return m_shortName; }
    const std::string& FullName() const { return m_fullName; }
    const std::string& Description() const { return m_description; }
    bool Required() const { return m_required; }
    bool Repeatable() const { return m_repeatable; }
    const std::string& ArgName() const { return m_argName; }
    bool ArgRequired() const { return m_argRequired; }
    const std::string& Group() const { return m_group; }
    const std::string& Binding() const { return m_binding; }

private:
    std::string m_shortName;
    std::string m_fullName;
    std::string m_description;
    bool m_required;
    bool m_repeatable;
    std::string m_argName;
    bool m_argRequired;
    std::string m_group;
    std::string m_binding;
};

}  // namespace utils
}  // namespace libX
