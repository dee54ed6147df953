#pragma once

namespace libX {
namespace utils {

// Receives change notices from something it watches. No implementation ships
// with the library. Copies carry no state of this base.
class IObserver {
public:
    IObserver();
    IObserver(const IObserver& other);
    IObserver& operator=(const IObserver& other);
    virtual ~IObserver();

    // What is watched has changed; called on the thread that changed it.
    virtual void Notify() = 0;
};

}  // namespace utils
}  // namespace libX
