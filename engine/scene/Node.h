#pragma once

#include "base/Color.h"
#include "base/Geometry.h"
#include "base/Ref.h"
#include "platform/DrawList.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <new>
#include <string>

namespace eng {

class Action;

// The colour and opacity a parent passes down while drawing (only nodes that cascade change them).
struct RenderState {
    Color3B color;
    uint8_t opacity = 255;
};

// A scene-graph node: a transform, a draw order among its siblings, children, actions and an update.
// Invariants: a child has exactly one parent and is retained by it; children draw sorted by
// (local z, order of arrival); a node is "running" exactly while it is in the running scene's tree.
class Node : public Ref {
public:
    /// A plain, invisible node (anchor (0, 0)).
    static Node* create();
    Node();
    ~Node() override;

    /// Second-phase initialisation run by create(); false makes create() return nullptr.
    virtual bool init() { return true; }

    /// Adds `child` (retained) at local z `z`; a child that already has a parent is refused with a log line.
    void addChild(Node* child, int z = 0);
    void addChild(Node* child, int z, const std::string& name);
    void addChild(Node* child, int z, int tag);
    /// Removes this node from its parent; stops the actions and updates of the whole subtree.
    void removeFromParent();
    /// Removes `child`; it stays alive until the end of the tick (handed to the pool).
    void removeChild(Node* child);
    void removeChildByTag(int tag);
    void removeAllChildren();
    Node* getParent() const { return parent_; }
    const RefVector<Node>& getChildren() const { return children_; }
    size_t getChildrenCount() const { return children_.size(); }
    /// The first child with this name (direct children only), or nullptr.
    Node* getChildByName(const std::string& name) const;
    /// The first child with this tag (direct children only), or nullptr.
    Node* getChildByTag(int tag) const;
    /// Changes this node's z among its siblings (a change counts as arriving now; the same z is a no-op).
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return localZ_; }
    /// Changes a child's z; it also counts as arriving now among siblings of equal z.
    void reorderChild(Node* child, int z);
    /// Sorts the children by (z, arrival) if anything changed since the last sort.
    void sortAllChildren();

    void setPosition(Vec2 p);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    Vec2 getPosition() const { return position_; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
    void setAnchorPoint(Vec2 anchor);
    Vec2 getAnchorPoint() const { return anchor_; }
    /// The anchor in local units (anchor × content size).
    Vec2 getAnchorPointInPoints() const;
    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return contentSize_; }
    void setScale(float s);
    void setScaleX(float s);
    void setScaleY(float s);
    /// The x scale (nodes scaled unevenly report x).
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    /// Degrees, clockwise on screen.
    void setRotation(float degrees);
    float getRotation() const { return rotation_; }
    virtual void setVisible(bool visible) { visible_ = visible; }
    bool isVisible() const { return visible_; }
    virtual void setOpacity(uint8_t opacity) { opacity_ = opacity; }
    uint8_t getOpacity() const { return opacity_; }
    virtual void setColor(const Color3B& color) { color_ = color; }
    const Color3B& getColor() const { return color_; }
    /// When true the node's opacity and colour multiply into its children's.
    void setCascadeOpacityEnabled(bool on) { cascade_ = on; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    void setName(const std::string& name) { name_ = name; }
    const std::string& getName() const { return name_; }

    /// Local → parent space: translate(position) · rotate · scale · translate(−anchor in points).
    AffineTransform getNodeToParentTransform() const;
    AffineTransform getParentToNodeTransform() const { return getNodeToParentTransform().inverse(); }
    /// Local → the root of this node's tree (the scene: design units of the visible canvas).
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const { return getNodeToWorldTransform().inverse(); }
    /// The content rectangle (0, 0, content size) under the node-to-parent transform.
    virtual Rect getBoundingBox() const;
    Vec2 convertToNodeSpace(Vec2 worldPoint) const;
    Vec2 convertToWorldSpace(Vec2 nodePoint) const;

    /// Starts `action` on this node at once (start values are read now); it first steps next tick.
    Action* runAction(Action* action);
    /// Removes every action of this node without running any end behaviour.
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    size_t getNumberOfRunningActions() const;
    /// Calls update(dt) once per tick from the next tick on, while the node is running.
    void scheduleUpdate();
    void unscheduleUpdate();
    bool isScheduledUpdate() const;
    /// Per-tick hook; dt is the frame interval in seconds.
    virtual void update(float dt);

    /// Called when the node joins the running tree (children after the node itself).
    virtual void onEnter();
    /// Called when the node leaves the running tree (children before the node itself).
    virtual void onExit();
    bool isRunning() const { return running_; }
    /// Stops actions and the scheduled update of this node and its whole subtree.
    virtual void cleanup();

    /// Draws the node and its subtree: negative-z children, the node's own picture, then the rest.
    void visit(DrawList& list, const AffineTransform& parentToWorld, const RenderState& parentState);
    /// Appends the node's own picture; `toWorld` is its node-to-world transform.
    virtual void draw(DrawList& list, const AffineTransform& toWorld, const RenderState& state);

    /// The class name the scene dump writes; game classes override it.
    virtual std::string typeName() const { return "Node"; }
    /// Adds class-specific fields to the node's dump object.
    virtual void dumpFields(nlohmann::json& out) const;

    /// Called with every node just before it is destroyed (the event dispatcher drops its listeners).
    using DestroyHook = void (*)(Node*);
    static void setDestroyHook(DestroyHook hook);

    /// The vertex colour for this node's own picture.
    static Color4B vertexColor(const RenderState& state) {
        return {state.color.r, state.color.g, state.color.b, state.opacity};
    }

protected:
    /// The state this node's own picture is drawn with (its colour and opacity over the parent's).
    RenderState ownState(const RenderState& parentState) const;

private:
    void insertChild(Node* child, int z);
    void detachChild(size_t index);

    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    float scaleX_ = 1;
    float scaleY_ = 1;
    float rotation_ = 0;
    bool visible_ = true;
    uint8_t opacity_ = 255;
    Color3B color_;
    bool cascade_ = false;
    int tag_ = -1;
    std::string name_;
    int localZ_ = 0;
    uint64_t arrival_ = 0;
    Node* parent_ = nullptr;
    RefVector<Node> children_;
    bool childrenDirty_ = false;
    bool running_ = false;
};

/// The create() of every node class: new (nothrow), init(), hand to the pool; nullptr (object
/// destroyed) when allocation or init fails.
template <class T> T* createNode() {
    T* node = new (std::nothrow) T();
    if (!node) return nullptr;
    if (!node->init()) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

} // namespace eng
