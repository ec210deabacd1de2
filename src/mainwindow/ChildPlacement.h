#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>

class QMdiArea;
class QMdiSubWindow;

/// Where the frame's child window stands in the frame's area. It fills the
/// area while the frame is maximized, and comes back to its own place when
/// the frame is restored; on a first start (no stored placement of the frame)
/// it fills the area and follows the frame's size until the user sizes it
/// by hand. Its own maximized state is kept in the setting "ChildMaximized"
/// and comes back at the next start.
class ChildPlacement : public QObject {
    Q_OBJECT
public:
    explicit ChildPlacement(QMdiArea *area);

    /// `sub` is the frame's child from now on, in a frame maximized or not.
    /// It comes up maximized when it was so when the program last ran.
    void adopt(QMdiSubWindow *sub, bool frameMaximized);
    /// The frame was maximized or restored.
    void frameMaximized(bool maximized);
    /// The child's size follows the frame's (a first start) until it is sized by hand.
    void setFollowsFrame(bool follows);
    /// The child fills the area now (it does while the frame is maximized or it follows the frame).
    bool fills() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fill();
    void placeChild(const QRect &geometry);

    QPointer<QMdiArea> m_area;
    QPointer<QMdiSubWindow> m_sub;
    bool m_frameMaximized = false;
    bool m_follows = false;
    bool m_placing = false; ///< this places the child: no sizing by hand
    bool m_fillQueued = false;
    QRect m_normal;         ///< the child's place before it filled the maximized frame
};
