#include "common/Sources/Utils/Option.h"

#include <utility>

namespace libX {
namespace utils {

Option::Option() : m_required(false), m_repeatable(false), m_argRequired(false) {}

Option::Option(const std::string& fullName, const std::string& shortName)
    : m_shortName(shortName),
      m_fullName(fullName),
      m_required(false),
      m_repeatable(false),
      m_argRequired(false) {}

Option::Option(const std::string& fullName, const std::string& shortName,
               const std::string& description, bool required)
    : m_shortName(shortName),
      m_fullName(fullName),
      m_description(description),
      m_required(required),
      m_repeatable(false),
      m_argRequired(false) {}

Option::Option(const std::string& fullName, const std::string& shortName,
               const std::string& description, bool required, const std::string& argName,
               bool argRequired)
    : m_shortName(shortName),
      m_fullName(fullName),
      m_description(description),
      m_required(required),
      m_repeatable(false),
      m_argName(argName),
      m_argRequired(argRequired) {}

// Group and binding belong to where an option is placed, not to what it is,
// so a copy does not take them.
Option::Option(const Option& other)
    : m_shortName(other.m_shortName),
      m_fullName(other.m_fullName),
      m_description(other.m_description),
      m_required(other.m_required),
      m_repeatable(other.m_repeatable),
      m_argName(other.m_argName),
      m_argRequired(other.m_argRequired) {}

Option::~Option() = default;

Option& Option::operator=(const Option& other) {
    if (&other != this) {
        Option copy(other);
        Swap(copy);
    }
    return *this;
}

void Option::Swap(Option& other) {
    std::swap(m_shortName, other.m_shortName);
    std::swap(m_fullName, other.m_fullName);
    std::swap(m_description, other.m_description);
    std::swap(m_required, other.m_required);
    std::swap(m_repeatable, other.m_repeatable);
    std::swap(m_argName, other.m_argName);
    std::swap(m_argRequired, other.m_argRequired);
}

Option& Option::ShortName(const std::string& name) {
    m_shortName = name;
    return *this;
}

Option& Option::FullName(const std::string& name) {
    m_fullName = name;
    return *this;
}

Option& Option::Description(const std::string& text) {
    m_description = text;
    return *this;
}

Option& Option::Required(bool flag) {
    m_required = flag;
    return *this;
}

Option& Option::Repeatable(bool flag) {
    m_repeatable = flag;
    return *this;
}

Option& Option::Argument(const std::string& name, bool required) {
    m_argName = name;
    m_argRequired = required;
    return *this;
}

Option& Option::NoArgument() {
    m_argName.clear();
    m_argRequired = false;
    return *this;
}

Option& Option::Group(const std::string& group) {
    m_group = group;
    return *this;
}

Option& Option::Binding(const std::string& binding) {
    m_binding = binding;
    return *this;
}

}  // namespace utils
}  // namespace libX
