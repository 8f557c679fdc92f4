// Defined functions (define-fun, model definitions): a signature of formal
// argument terms and a return sort, and a template that adds the body term.
#pragma once

#include "foundation/Vec.h"
#include "terms/pterms/PTRef.h"
#include "terms/sorts/SRef.h"

#include <string>
#include <utility>

namespace tallisk {

class FunctionSignature {
    SRef retSort;     // the return sort
    std::string name; // the function's name
    vec<PTRef> args;  // the formal argument terms

public:
    // Return sort SRef::Undef, empty name, no arguments.
    FunctionSignature() : retSort(SRef::Undef) {}
    // Copies args.
    FunctionSignature(std::string name, vec<PTRef> const& args, SRef retSort)
        : retSort(retSort), name(std::move(name)) {
        args.copyTo(this->args);
    }
    FunctionSignature(FunctionSignature const& o) : retSort(o.retSort), name(o.name) { o.args.copyTo(args); }
    FunctionSignature(FunctionSignature&& o) : retSort(o.retSort), name(std::move(o.name)), args(std::move(o.args)) {}
    FunctionSignature& operator=(FunctionSignature const& o) {
        if (this != &o) {
            retSort = o.retSort;
            name = o.name;
            o.args.copyTo(args);
        }
        return *this;
    }
    // Moves the name and the arguments, copies the sort.
    FunctionSignature& operator=(FunctionSignature&& o) {
        if (this != &o) {
            retSort = o.retSort;
            name = std::move(o.name);
            args = std::move(o.args);
        }
        return *this;
    }

    // A copy of the name.
    std::string getName() const { return name; }
    SRef getRetSort() const { return retSort; }
    vec<PTRef> const& getArgs() const { return args; }
};

class TemplateFunction {
    FunctionSignature signature;
    PTRef body; // the defining term

public:
    // Empty signature, body PTRef::Undef.
    TemplateFunction() : body(PTRef::Undef) {}
    // Copies args.
    TemplateFunction(std::string const& name, vec<PTRef> const& args, SRef retSort, PTRef body)
        : signature(name, args, retSort), body(body) {}
    // Copies the arguments.
    TemplateFunction(TemplateFunction const& o) : signature(o.signature), body(o.body) {}
    TemplateFunction(TemplateFunction&& o) : signature(std::move(o.signature)), body(o.body) {}
    TemplateFunction& operator=(TemplateFunction const& o) {
        if (this != &o) {
            signature = o.signature;
            body = o.body;
        }
        return *this;
    }
    // Moves the signature, copies the body.
    TemplateFunction& operator=(TemplateFunction&& o) {
        if (this != &o) {
            signature = std::move(o.signature);
            body = o.body;
        }
        return *this;
    }

    // A copy of the name.
    std::string getName() const { return signature.getName(); }
    SRef getRetSort() const { return signature.getRetSort(); }
    vec<PTRef> const& getArgs() const { return signature.getArgs(); }
    PTRef getBody() const { return body; }
};

} // namespace tallisk
