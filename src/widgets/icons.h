#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// Small line icons drawn with QPainter, so the program needs no icon theme.
enum class IconKind {
    Store,
    Person,
    Lock,
    Eye,
    EyeOff,
    // Navigation
    Dashboard,
    TrendingUp,
    Cart,
    PointOfSale,
    Warehouse,
    Analytics,
    InventoryBox,
    People,
    MoreHoriz,
    Logout,
    // Top bar and window
    Help,
    Settings,
    Minimize,
    Maximize,
    Restore,
    Close,
    // Settings and forms
    Sun,
    Moon,
    ChevronRight,
    ChevronDown,
    PersonAdd,
    Edit,
    Key,
    Delete,
    Image,
    Warning,
    CheckCircle,
    Info,
    AdminSettings,
    ManageAccounts,
    Business,
    Handshake,
    DeleteSweep,
    Group,
    // Stock: catalog, purchases and inventory
    Search,
    Upload,
    Add,
    DownloadDone,
    Archive,
    Print,
    Refresh,
    Undo,
    Receipt,
    TrendingDown,
    Calendar,
};

namespace Icons {
QPixmap pixmap(IconKind kind, const QColor &color, int size);
QIcon icon(IconKind kind, const QColor &color, int size = 20);
} // namespace Icons
