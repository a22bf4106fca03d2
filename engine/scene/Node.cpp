/*
 * Keeps the scene tree and walks it for transforms, running state, cleanup and drawing. Adding
 * goes through insertChild and removal through detachChild, so the parent pointer, child list and
 * running state change together. Order changes only set a dirty flag, and visit sorts before it
 * draws. Actions and updates live in the ActionManager and Scheduler singletons, filed under the
 * node's pointer, so both cleanup and the destructor take the node out of them.
 */
#include "scene/Node.h"

#include "base/Log.h"
#include "scene/ActionManager.h"
#include "scene/Scheduler.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace eng {
namespace {
// Shared by all parents and never reused, so of two siblings the larger number is the later
// arrival.
uint64_t nextArrival = 1;
Node::DestroyHook destroyHook = nullptr;
} // namespace

Node* Node::create() {
    return createNode<Node>();
}

Node::Node() = default;

Node::~Node() {
    if (destroyHook) destroyHook(this);
    ActionManager::getInstance()->removeAllActionsFromTarget(this);
    // The scheduler holds a plain pointer and would go on to call update on a destroyed node.
    Scheduler::getInstance()->unscheduleUpdate(this);
    // A child held elsewhere outlives this node, so its back pointer is cleared before the list
    // lets go of it.
    for (Node* child : children_)
        child->parent_ = nullptr;
}

void Node::setDestroyHook(DestroyHook hook) {
    destroyHook = hook;
}

void Node::addChild(Node* child, int z) {
    if (!child) return;
    if (child->parent_) {
        log("addChild: node '%s' already has a parent; not added", child->name_.c_str());
        return;
    }
    if (child == this) return;
    insertChild(child, z);
}

void Node::addChild(Node* child, int z, const std::string& name) {
    if (!child) return;
    // Set before adding, so onEnter already sees the name; a child that addChild refuses keeps the
    // new name too.
    child->setName(name);
    addChild(child, z);
}

void Node::addChild(Node* child, int z, int tag) {
    if (!child) return;
    child->setTag(tag);
    addChild(child, z);
}

// With z 0 and 5 present, adding 5 needs no sort, while adding 3 sets the flag. Adding 4 after
// that leaves the flag set although the last z is only 3, because nothing here clears it.
void Node::insertChild(Node* child, int z) {
    child->localZ_ = z;
    child->arrival_ = nextArrival++;
    child->parent_ = this;
    // The newest arrival sorts last among its z: appended at or above the last child's z, the children
    // stay in order and need no sort.
    if (!children_.empty() && children_.at(children_.size() - 1)->localZ_ > z) childrenDirty_ = true;
    children_.pushBack(child);
    // Last, so that the child's onEnter finds its parent, z and place in the list already set.
    if (running_) child->onEnter();
}

void Node::removeFromParent() {
    if (parent_) parent_->removeChild(this);
}

void Node::detachChild(size_t index) {
    Node* child = children_.at(index);
    // The pool keeps the child alive to the end of the tick, so code still using it (a callback of
    // its own action, a walk over a list) never sees it freed.
    child->retain();
    child->autorelease();
    // onExit and cleanup run while the child still has its parent and its list entry, so an
    // override can still reach the tree it is leaving.
    if (child->running_) child->onExit();
    child->cleanup();
    child->parent_ = nullptr;
    children_.erase(index);
}

void Node::removeChild(Node* child) {
    if (!child || child->parent_ != this) return;
    long index = children_.indexOf(child);
    if (index < 0) return;
    detachChild(static_cast<size_t>(index));
}

void Node::removeChildByTag(int tag) {
    // When no child has the tag this passes nullptr, which removeChild ignores.
    removeChild(getChildByTag(tag));
}

void Node::removeAllChildren() {
    // From the back, so that no erase shifts the children still to go.
    while (!children_.empty())
        detachChild(children_.size() - 1);
}

Node* Node::getChildByName(const std::string& name) const {
    for (Node* child : children_)
        if (child->name_ == name) return child;
    return nullptr;
}

Node* Node::getChildByTag(int tag) const {
    for (Node* child : children_)
        if (child->tag_ == tag) return child;
    return nullptr;
}

void Node::setLocalZOrder(int z) {
    // The same z again is no reorder: the node keeps its arrival among equals.
    if (z == localZ_) return;
    if (parent_) {
        parent_->reorderChild(this, z);
    } else {
        // Without a parent the value is provisional: addChild overwrites it with its own z
        // argument.
        localZ_ = z;
    }
}

// Unlike setLocalZOrder, the same z still moves the child: with A, B, C all at z 0,
// reorderChild(A, 0) makes A draw last.
void Node::reorderChild(Node* child, int z) {
    if (!child || child->parent_ != this) return;
    child->localZ_ = z;
    child->arrival_ = nextArrival++;
    childrenDirty_ = true;
}

void Node::sortAllChildren() {
    if (!childrenDirty_) return;
    // Arrival numbers are unique among siblings, so no two compare equal and the result does not
    // depend on the sort being stable.
    children_.sort([](const Node* a, const Node* b) {
        return a->localZ_ != b->localZ_ ? a->localZ_ < b->localZ_ : a->arrival_ < b->arrival_;
    });
    childrenDirty_ = false;
}

void Node::setPosition(Vec2 p) {
    position_ = p;
}

void Node::setAnchorPoint(Vec2 anchor) {
    anchor_ = anchor;
}

Vec2 Node::getAnchorPointInPoints() const {
    return {anchor_.x * contentSize_.width, anchor_.y * contentSize_.height};
}

void Node::setContentSize(const Size& size) {
    contentSize_ = size;
}

void Node::setScale(float s) {
    scaleX_ = scaleY_ = s;
}

void Node::setScaleX(float s) {
    scaleX_ = s;
}

void Node::setScaleY(float s) {
    scaleY_ = s;
}

void Node::setRotation(float degrees) {
    rotation_ = degrees;
}

AffineTransform Node::getNodeToParentTransform() const {
    // Clockwise on screen with y up is a negative mathematical angle.
    const double radians = -static_cast<double>(rotation_) * std::numbers::pi / 180.0;
    const float c = rotation_ == 0 ? 1.0f : static_cast<float>(std::cos(radians));
    const float s = rotation_ == 0 ? 0.0f : static_cast<float>(std::sin(radians));
    // At rotation 90, c is about 0 and s is -1, so (a, b) is (0, -scaleX): local +x points down
    // the screen.
    AffineTransform t;
    t.a = c * scaleX_;
    t.b = s * scaleX_;
    t.c = -s * scaleY_;
    t.d = c * scaleY_;
    const Vec2 ap = getAnchorPointInPoints();
    // The translation puts the anchor exactly on position_. Size 100 x 40, anchor (0.5, 0.5),
    // scale 2 and position (300, 200) give tx = 300 - 100 = 200 and ty = 200 - 40 = 160, so local
    // (50, 20) lands on (300, 200).
    t.tx = position_.x - (t.a * ap.x + t.c * ap.y);
    t.ty = position_.y - (t.b * ap.x + t.d * ap.y);
    return t;
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    // Each ancestor goes on the left, so a point passes through this node's transform first and
    // the root's last.
    for (const Node* p = parent_; p; p = p->parent_)
        t = p->getNodeToParentTransform().concat(t);
    return t;
}

Rect Node::getBoundingBox() const {
    return getNodeToParentTransform().applyToRect({0, 0, contentSize_.width, contentSize_.height});
}

Vec2 Node::convertToNodeSpace(Vec2 worldPoint) const {
    return getWorldToNodeTransform().apply(worldPoint);
}

Vec2 Node::convertToWorldSpace(Vec2 nodePoint) const {
    return getNodeToWorldTransform().apply(nodePoint);
}

Action* Node::runAction(Action* action) {
    if (!action) return nullptr;
    ActionManager::getInstance()->addAction(action, this);
    return action;
}

void Node::stopAllActions() {
    ActionManager::getInstance()->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    // An action that runs on another node is left alone.
    if (action && action->getTarget() == this) ActionManager::getInstance()->removeAction(action);
}

void Node::stopActionByTag(int tag) {
    ActionManager::getInstance()->removeActionByTag(tag, this);
}

size_t Node::getNumberOfRunningActions() const {
    return ActionManager::getInstance()->getNumberOfRunningActionsInTarget(this);
}

void Node::scheduleUpdate() {
    Scheduler::getInstance()->scheduleUpdate(this);
}

void Node::unscheduleUpdate() {
    Scheduler::getInstance()->unscheduleUpdate(this);
}

bool Node::isScheduledUpdate() const {
    return Scheduler::getInstance()->isScheduled(this);
}

void Node::update(float) {}

// An override must call this version: running_ becomes true nowhere else, and the children enter
// from here.
void Node::onEnter() {
    // Set before the loop, so a child added during it enters at once through insertChild; the
    // check below then keeps it from entering twice.
    running_ = true;
    // By index with the count re-read: an onEnter may add or remove siblings.
    for (size_t i = 0; i < children_.size(); ++i) {
        RefPtr<Node> child(children_.at(i));
        if (!child->running_) child->onEnter();
    }
}

void Node::onExit() {
    for (size_t i = 0; i < children_.size(); ++i) {
        RefPtr<Node> child(children_.at(i));
        if (child->running_) child->onExit();
    }
    running_ = false;
}

// A removed node that is added again does not get these back; it has to call runAction and
// scheduleUpdate anew.
void Node::cleanup() {
    stopAllActions();
    unscheduleUpdate();
    for (size_t i = 0; i < children_.size(); ++i)
        children_.at(i)->cleanup();
}

RenderState Node::ownState(const RenderState& parentState) const {
    RenderState s;
    // 255 is neutral: 255 * x / 255 is x. Other products round down, so 128 over 128 gives 16384 /
    // 255 = 64.
    s.color = {static_cast<uint8_t>(color_.r * parentState.color.r / 255),
               static_cast<uint8_t>(color_.g * parentState.color.g / 255),
               static_cast<uint8_t>(color_.b * parentState.color.b / 255)};
    s.opacity = static_cast<uint8_t>(opacity_ * parentState.opacity / 255);
    return s;
}

void Node::visit(DrawList& list, const AffineTransform& parentToWorld, const RenderState& parentState) {
    if (!visible_) return;
    const AffineTransform toWorld = parentToWorld.concat(getNodeToParentTransform());
    const RenderState mine = ownState(parentState);
    // Without cascade the children get the state this node was given, so tints from cascading
    // ancestors still reach them.
    const RenderState forChildren = cascade_ ? mine : parentState;
    sortAllChildren();
    size_t i = 0;
    // Read once, so a draw override must not remove children of this node during the walk.
    const size_t n = children_.size();
    for (; i < n && children_.at(i)->localZ_ < 0; ++i)
        children_.at(i)->visit(list, toWorld, forChildren);
    draw(list, toWorld, mine);
    for (; i < n; ++i)
        children_.at(i)->visit(list, toWorld, forChildren);
}

void Node::draw(DrawList&, const AffineTransform&, const RenderState&) {}

void Node::dumpFields(nlohmann::json&) const {}

} // namespace eng
