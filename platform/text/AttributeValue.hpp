#pragma once

#include "platform/text/ParagraphStyle.hpp"

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace platform {

class TextAttachment;

namespace detail {

// Two values of type T are equal by their operator== when they have one, else only when they
// are the same stored object (identity, as for shared objects without a value comparison).
template <class T>
bool attributeValuesEqual(const T& a, const T& b, const void* aAddress, const void* bAddress) {
    if constexpr (std::equality_comparable<T>)
        return a == b;
    else
        return aAddress == bAddress;
}

// Paragraph styles compare by every property, not by the identity of the style object.
bool paragraphStylesEqual(const std::shared_ptr<const ParagraphStyle>& a,
                          const std::shared_ptr<const ParagraphStyle>& b);

// A mutable paragraph style is stored as an immutable snapshot, so that changing the caller's
// object later cannot change text that already carries it.
std::shared_ptr<const ParagraphStyle>
snapshotParagraphStyle(std::shared_ptr<const ParagraphStyle> style);

} // namespace detail

// One attribute value: a font, a colour, a paragraph style, a URL, an integer, a double, an
// attachment or any other object. Values are immutable and cheap to copy (one shared pointer);
// equality is by value for types that compare by value (fonts by description and size, colours,
// URLs, numbers, paragraph styles by every property) and by identity for shared objects
// (attachments, text blocks, anything held by std::shared_ptr).
//
// Normalisation: every integer type is stored as std::int64_t and every floating type as
// double, so get<std::int64_t>() finds a value given as int; a paragraph style is stored as
// std::shared_ptr<const ParagraphStyle> whether it was given by value or by any pointer type; text
// given as anything that converts to std::string_view is stored as std::string; an attachment of
// any subclass is stored as std::shared_ptr<TextAttachment>.
class AttributeValue {
public:
    AttributeValue() = default; // no value

    template <class T>
    requires(!std::same_as<std::remove_cvref_t<T>, AttributeValue>) AttributeValue(T&& value) {
        store(std::forward<T>(value));
    }

    bool hasValue() const { return holder_ != nullptr; }
    explicit operator bool() const { return hasValue(); }

    // The value when it holds a T (after normalisation), else nullptr. The pointer lives as long
    // as any copy of this value.
    template <class T> const T* get() const {
        // Models are final, so a value holds a T exactly when its model is a Model<T>: comparing
        // types says so faster than a dynamic_cast, and text reads attributes all the time.
        if (!holder_)
            return nullptr;
        const auto& held = *holder_; // named: typeid of a dereference reads as a side effect
        if (typeid(held) != typeid(Model<T>))
            return nullptr;
        return &static_cast<const Model<T>*>(holder_.get())->value;
    }
    template <class T> bool is() const { return get<T>() != nullptr; }

    // Shorthands for the stored types the text system itself reads.
    std::shared_ptr<const ParagraphStyle> paragraphStyle() const {
        auto* style = get<std::shared_ptr<const ParagraphStyle>>();
        return style ? *style : nullptr;
    }
    const std::int64_t* integer() const { return get<std::int64_t>(); }
    std::shared_ptr<TextAttachment> attachment() const {
        auto* attachment = get<std::shared_ptr<TextAttachment>>();
        return attachment ? *attachment : nullptr;
    }

    // The dynamic type of the stored value; typeid(void) when empty.
    const std::type_info& type() const { return holder_ ? holder_->type() : typeid(void); }

    friend bool operator==(const AttributeValue& a, const AttributeValue& b) {
        if (a.holder_ == b.holder_)
            return true;
        if (!a.holder_ || !b.holder_)
            return false;
        return a.holder_->equals(*b.holder_);
    }

    // Whether both share one stored object (a cheap test that implies equality).
    bool isIdenticalTo(const AttributeValue& other) const { return holder_ == other.holder_; }

private:
    struct Holder {
        virtual ~Holder() = default;
        virtual const std::type_info& type() const = 0;
        virtual bool equals(const Holder& other) const = 0;
    };

    template <class T> struct Model final : Holder {
        explicit Model(T v) : value(std::move(v)) {}
        const std::type_info& type() const override { return typeid(T); }
        bool equals(const Holder& other) const override {
            if (typeid(other) != typeid(Model))
                return false;
            auto* o = static_cast<const Model*>(&other);
            if constexpr (std::is_same_v<T, std::shared_ptr<const ParagraphStyle>>)
                return detail::paragraphStylesEqual(value, o->value);
            else
                return detail::attributeValuesEqual(value, o->value, this, o);
        }
        T value;
    };

    template <class U> void store(U&& value) {
        using T = std::remove_cvref_t<U>;
        if constexpr (std::is_same_v<T, bool>)
            holder_ = std::make_shared<Model<std::int64_t>>(value ? 1 : 0);
        else if constexpr (std::is_integral_v<T>)
            holder_ = std::make_shared<Model<std::int64_t>>(static_cast<std::int64_t>(value));
        else if constexpr (std::is_floating_point_v<T>)
            holder_ = std::make_shared<Model<double>>(static_cast<double>(value));
        else if constexpr (std::is_convertible_v<T, std::string_view>)
            holder_ = std::make_shared<Model<std::string>>(std::string(std::string_view(value)));
        else if constexpr (std::is_convertible_v<T, std::shared_ptr<TextAttachment>> &&
                           !std::is_same_v<T, std::nullptr_t>)
            holder_ = std::make_shared<Model<std::shared_ptr<TextAttachment>>>(
                std::shared_ptr<TextAttachment>(std::forward<U>(value)));
        else if constexpr (std::is_base_of_v<ParagraphStyle, T>)
            holder_ = std::make_shared<Model<std::shared_ptr<const ParagraphStyle>>>(
                std::make_shared<const ParagraphStyle>(value));
        else if constexpr (std::is_convertible_v<T, std::shared_ptr<const ParagraphStyle>> &&
                           !std::is_same_v<T, std::nullptr_t>)
            holder_ = std::make_shared<Model<std::shared_ptr<const ParagraphStyle>>>(
                detail::snapshotParagraphStyle(std::shared_ptr<const ParagraphStyle>(value)));
        else
            holder_ = std::make_shared<Model<T>>(std::forward<U>(value));
    }

    std::shared_ptr<const Holder> holder_; // null: no value
};

} // namespace platform
